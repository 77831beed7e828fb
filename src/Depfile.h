// The dependency file that --depfile writes: one make rule, in the form that
// compilers write for make and ninja.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel {

// Why the depfile cannot hold NAME so that GNU make and ninja both read it
// back as it is, or nothing when it can. FormatDepfile writes only names that
// pass, so a run asks this of each name before it writes anything.
std::optional<std::string> WhyDepfileCannotName(std::string_view name);

// "targets: prerequisites", one name a line, with the line breaks escaped.
// Names are quoted so that make and ninja read them back unchanged.
std::string FormatDepfile(std::span<const std::string> targets,
                          std::span<const std::string> prerequisites);

}  // namespace tessel
