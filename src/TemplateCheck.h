// Looks over a template for mistakes that expansion passes over in silence:
// misspelt placeholders, loops left open, "$" lines that name no interface,
// and placeholders that can never write anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::Template {

struct Warning {
  std::size_t line;  // from 1
  std::string text;  // what is wrong and what to write instead
};

// The warnings for templateText in line order; hasViewName tells whether the
// run that expands it has a view name.
std::vector<Warning> Check(std::string_view templateText, bool hasViewName);

}  // namespace tessel::Template
