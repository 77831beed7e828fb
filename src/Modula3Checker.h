// A syntax checker for whole Modula-3 compilation units. No Modula-3 compiler
// is at hand, so the tests prove the generated units well-formed with this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::m3 {

// Nothing when unit is a well-formed interface or module, whose END names
// match its own name and those of its procedures; otherwise the first fault,
// as "line N: expected X, found Y" (or another "line N: ..." text).
std::optional<std::string> CheckModula3(std::string_view unit);

}  // namespace tessel::m3
