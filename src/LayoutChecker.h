// A checker for the form layouts (.lay) that the templates generate: one
// s-expression of known element kinds with capitalised properties.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// Nothing when lay is well-formed, else the first fault as "line N: ...".
std::optional<std::string> CheckLayout(std::string_view lay);

}  // namespace tessel
