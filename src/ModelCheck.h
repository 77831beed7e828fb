// Catches an author's mistakes in a parsed event file before any unit is
// written: names that the generated units cannot declare, declare twice or
// use without importing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "UnitTemplate.h"
#include "Diagnostic.h"

namespace tessel {

struct EventFile;

// The warnings for file, ordered by line, those without a line first. What
// the units declare, import and use is learned by expanding each template
// once over a small probe file whose names are markers (Lessons.h); the cost
// does not grow with the output. Templates that do not expand, or whose units
// the Modula-3 checker cannot read, teach nothing.
std::vector<Diagnostic> CheckModel(const EventFile& file, std::string_view algName,
                                std::optional<std::string_view> viewName,
                                std::span<const UnitTemplate> units);

}  // namespace tessel
