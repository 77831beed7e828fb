#include "Lessons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "StoredLessons.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

// Two lessons field by field, each list element by element.
void ExpectSameLesson(const LessonUnit& stored, const LessonUnit& made) {
  EXPECT_EQ(stored.templateName, made.templateName);
  EXPECT_EQ(stored.withView, made.withView);
  EXPECT_EQ(stored.name, made.name);
  EXPECT_EQ(stored.isInterface, made.isInterface);
  EXPECT_EQ(stored.uses, made.uses);
  EXPECT_TRUE(std::ranges::equal(stored.imports, made.imports)) << "imports";
  EXPECT_TRUE(std::ranges::equal(stored.scopes, made.scopes)) << "scopes";
  EXPECT_TRUE(std::ranges::equal(stored.fixed, made.fixed)) << "fixed names";
  EXPECT_TRUE(std::ranges::equal(stored.patterns, made.patterns)) << "patterns";
  EXPECT_TRUE(std::ranges::equal(stored.sites, made.sites)) << "sites";
}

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
      SCOPED_TRACE(std::string(stored.name) + (withView ? " with a view" : ""));
      ExpectSameLesson(*found, lesson->unit);
    }
  }
  EXPECT_EQ(units, 40u);  // the 20 interfaces and modules, with and without a view name
  EXPECT_EQ(BuiltinLessons().size(), units);
}

}  // namespace
}  // namespace tessel
