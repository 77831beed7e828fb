// Looks over a template for mistakes that expansion passes over in silence:
// misspelt placeholders, loops left open, "$" lines that name no interface,
// and placeholders that can never write anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostic.h"

namespace tessel::Template {

// The warnings for templateText in line order; hasViewName tells whether the
// run that expands it has a view name.
std::vector<Diagnostic> Check(std::string_view templateText, bool hasViewName);

}  // namespace tessel::Template
