// The dependency file that --depfile writes: one make rule, in the form that
// compilers write for make and ninja.
#pragma once

#include <span>
#include <string>

namespace tessel {

// "targets: prerequisites", one name a line, with the line breaks escaped.
// Names are quoted so that make and ninja read them back unchanged.
std::string FormatDepfile(std::span<const std::string> targets,
                          std::span<const std::string> prerequisites);

}  // namespace tessel
