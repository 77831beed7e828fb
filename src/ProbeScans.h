// What the event-file check learns from the unit that one template makes of
// the probe file (see ModelCheck.h), before the algorithm and view names are
// known. The build stores it for the built-in templates, so that a run only
// fills in those names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessel {

// A name that the unit declares or imports: fixed (prefix), or one name of the
// model between prefix and suffix. Where fill is set, the fixed parts still
// hold the markers of the algorithm and view names.
struct LessonName {
  std::string_view prefix;
  std::string_view suffix;
  std::uint8_t hole = 0;   // 0 when fixed; else the model's name: Import, Event or Arg of Hole
  std::uint8_t event = 0;  // the probe event whose name (or argument) it is
  bool fill = false;
  bool procedure = false;
  bool imported = false;  // an import, in the unit's own scope
};

struct LessonScope {
  int style = -1;   // -1: one scope in the run; otherwise one for each event of this style
  int parent = -1;  // in LessonUnit::scopes
  std::uint32_t first = 0, last = 0;  // its names in LessonUnit::names
};

// Where the unit writes a type or print procedure of an event of the style.
struct LessonSite {
  bool printProc = false;
  std::uint8_t style = 0;
  std::uint32_t scope = 0;
};

struct LessonUnit {
  std::string_view templateName;  // of the template, or of the output, it was made of
  bool withView = false;
  std::string_view name;  // the unit's own, with markers
  bool isInterface = false;
  std::uint64_t uses = 0;  // how the unit writes each kind of model name, a bit each
  std::span<const LessonName> imports;
  std::span<const LessonScope> scopes;  // the unit's own first
  std::span<const LessonName> names;
  std::span<const LessonSite> sites;
};

// Generated at build time; empty in the program that generates it.
std::span<const LessonUnit> BuiltinLessons();

}  // namespace tessel
