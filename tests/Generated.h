// Expands a built-in template over an event file given as text, for tests of
// what the templates generate.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "Diagnostic.h"
#include "Template.h"

namespace tessel {

namespace Template {
// Failure messages name a result instead of a number.
void PrintTo(Result result, std::ostream* os);
}  // namespace Template

// A warning as "line N: text".
void PrintTo(const Diagnostic& diagnostic, std::ostream* os);

// The text that the built-in template of that name generates for the event
// file. Fails the calling test (and returns what was generated) when the
// template is missing, the event file does not parse or expansion stops.
std::string GenerateBuiltin(std::string_view templateName, std::string_view eventFileText,
                            std::string_view algName = "Sort",
                            std::optional<std::string_view> viewName = std::nullopt);

}  // namespace tessel
