// A checker for the form layouts (.lay) that the templates generate: one
// s-expression of known element kinds with capitalised properties.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "UnitFault.h"

namespace tessel {

// Nothing when lay is well-formed, else the first fault.
std::optional<UnitFault> CheckLayout(std::string_view lay);

}  // namespace tessel
