#include "RunLessons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A scope's fixed names as text, with what each is: "i" imported, "r" made of
// the algorithm or view name, "h" inherited from the interface.
std::vector<std::string> FixedOf(const LearnedScope& scope) {
  std::vector<std::string> names;
  for (const LessonFixed& f : scope.fixed) {
    std::string name(f.text);
    if (f.origin == LessonOrigin::Imported) name += " i";
    if (f.fromRunNames) name += " r";
    if (f.inherited) name += " h";
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> EventsOf(const LearnedScope& scope) {
  std::vector<std::string> names;
  for (const LessonPattern& p : scope.events) {
    names.push_back(std::string(p.prefix) + "*" + std::string(p.suffix) + " styles " +
                    std::to_string(p.styles));
  }
  return names;
}

// The algorithm name is filled in, a unit that is no Modula-3 unit teaches
// nothing, and the module takes what its interface declares but not what it
// imports.
TEST(Learn, FillsInRunNamesAndInheritsDeclarationsButNotImports) {
  std::string interface =
      "INTERFACE #(_ALGNAME_)Own;\nIMPORT Fmt;\n#(_IMPORTS_)\nPROCEDURE #(_ALGNAME_)Go ();\n"
      "#{_UPDATE\nPROCEDURE Do#(_EVENT_) (#(_ARGSTR_));\n#}\nEND #(_ALGNAME_)Own.\n";
  std::string module =
      "MODULE #(_ALGNAME_)Own;\nIMPORT Text;\n"
      "PROCEDURE #(_ALGNAME_)Go () = BEGIN END #(_ALGNAME_)Go;\nBEGIN\nEND #(_ALGNAME_)Own.\n";
  std::vector<UnitTemplate> units = {
      {"SortOwn.i3", interface, ""}, {"notes.txt", "x", ""}, {"SortOwn.m3", module, ""}};
  Learned learned = Learn("Sort", std::nullopt, units);

  ASSERT_EQ(learned.imports.size(), 3u);
  EXPECT_THAT(learned.imports[0].fixed, ElementsAre("Fmt"));
  EXPECT_TRUE(learned.imports[0].model);
  EXPECT_THAT(learned.imports[1].fixed, IsEmpty());
  EXPECT_THAT(learned.imports[2].fixed, ElementsAre("Text"));
  EXPECT_FALSE(learned.imports[2].model);
  EXPECT_EQ(learned.algUse.written, 0u);

  std::vector<const LearnedScope*> own;  // each unit's own scope
  for (const LearnedScope& scope : learned.scopes) {
    EXPECT_NE(scope.unit, 1u);
    if (scope.parent < 0) own.push_back(&scope);
  }
  ASSERT_EQ(own.size(), 2u);
  EXPECT_THAT(FixedOf(*own[0]), ElementsAre("Fmt i", "SortGo r"));
  EXPECT_THAT(EventsOf(*own[0]), ElementsAre("Do* styles 2"));
  EXPECT_TRUE(own[0]->modelImports);
  EXPECT_EQ(own[1]->unit, 2u);
  EXPECT_THAT(FixedOf(*own[1]), ElementsAre("Text i", "SortGo r", "SortGo r h"));
  EXPECT_THAT(EventsOf(*own[1]), ElementsAre("Do* styles 2"));
  EXPECT_FALSE(own[1]->modelImports);
}

}  // namespace
}  // namespace tessel
