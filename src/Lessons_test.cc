#include "Lessons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ProbeScans.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

// What the build stored for the built-in templates is what the probe teaches
// them now, so a run that uses it learns the same.
TEST(Lessons, TheStoredLessonsAreThoseOfTheBuiltinTemplates) {
  std::size_t units = 0;
  for (const StoredTemplate& stored : BuiltinTemplates()) {
    for (bool withView : {false, true}) {
      std::unique_ptr<MadeLesson> lesson = MakeLesson(stored.name, stored.content, withView);
      if (!lesson) continue;
      ++units;
      auto same = [&](const LessonUnit& l) {
        return l.templateName == stored.name && l.withView == withView;
      };
      auto found = std::find_if(BuiltinLessons().begin(), BuiltinLessons().end(), same);
      ASSERT_NE(found, BuiltinLessons().end()) << stored.name;
      EXPECT_EQ(LessonSource(*found, 0), LessonSource(lesson->unit, 0)) << stored.name;
    }
  }
  EXPECT_EQ(units, 40u);  // the 20 interfaces and modules, with and without a view name
  EXPECT_EQ(BuiltinLessons().size(), units);
}

}  // namespace
}  // namespace tessel
