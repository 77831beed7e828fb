// What the event-file check (ModelCheck.h) learns from a template: it expands
// the template once over a small probe file whose names are markers, and
// reads the unit it makes as a lesson (StoredLessons.h), before the algorithm
// and view names are known. The build stores the lessons of the built-in
// templates; a run makes those of a template directory.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "StoredLessons.h"

namespace tessel {

// A lesson made now, and the texts and lists that its views point into;
// nothing when name (of the template or its output) is no Modula-3 unit's,
// or the template does not expand or its unit cannot be read.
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

// Whether an output is a Modula-3 unit, of which a lesson can be made.
bool IsModula3Unit(std::string_view outputName);

// Appends a name of a lesson to out, with the algorithm and view names in
// place of their markers.
void AppendFilled(std::string& out, std::string_view text, std::string_view alg,
                  std::string_view view);

}  // namespace tessel
