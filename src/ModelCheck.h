// Catches an author's mistakes in a parsed event file before any unit is
// written: names that the generated units cannot declare, declare twice or
// use without importing.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ProbeScans.h"
#include "Warning.h"

namespace tessel {

struct EventFile;

// A unit that the run will write: its output file's name, and its template's
// text and name. A text that is the built-in template of that name, byte for
// byte, is checked with what the build learned from it; any other is learned
// from now.
struct UnitTemplate {
  std::string outputName;
  std::string_view text;
  std::string_view templateName;
};

// The warnings for file, ordered by line, those without a line first. What
// the units declare, import and use is learned by expanding each template
// once over a small probe file whose names are markers; the cost does not
// grow with the output. Templates that do not expand, or whose units the
// Modula-3 checker cannot read, teach nothing.
std::vector<Warning> CheckModel(const EventFile& file, std::string_view algName,
                                std::optional<std::string_view> viewName,
                                std::span<const UnitTemplate> units);

// What CheckModel learns from one template, made now, and the texts and
// lists that its views point into; nothing when name (of the template or its
// output) is no Modula-3 unit's, or the template does not expand or its unit
// cannot be read. The build stores the lessons of the built-in templates,
// which a run then uses instead of making them again.
struct MadeLesson {
  LessonUnit unit;
  std::deque<std::string> texts;
  std::vector<LessonName> imports;
  std::vector<LessonScope> scopes;
  std::vector<LessonFixed> fixed;
  std::vector<LessonPattern> patterns;
  std::vector<LessonSite> sites;
};
std::unique_ptr<MadeLesson> MakeLesson(std::string_view name, std::string_view templateText,
                                       bool withView);

// C++ definitions of the lesson's arrays and of a LessonUnit kLesson<id>
// that views them.
std::string LessonSource(const LessonUnit& lesson, int id);

}  // namespace tessel
