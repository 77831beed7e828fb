/*
 * Compares FormatDepfile's whole output with literal text, first for the quoting of single names
 * and then for the layout of a rule.
 */
#include "Depfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

// How make reads each name back is checked against make and ninja themselves
// by tests/Depfile_test.sh; these pin the text.
TEST(Depfile, QuotesWhatMakeWouldReadOtherwise) {
  struct Case {
    std::string name;
    std::string written;
  };
  // One backslash before a blank becomes three: itself, its double and the escape. Likewise two
  // before "#" become five.
  const Case cases[] = {
      {"out/SortIE.i3", "out/SortIE.i3"},
      {"my dir/Sort.evt", "my\\ dir/Sort.evt"},
      {"a  b", "a\\ \\ b"},
      {"$HOME/x$$.evt", "$$HOME/x$$$$.evt"},
      {"#1/Sort.evt", "\\#1/Sort.evt"},
      {"back\\slash", "back\\slash"},
      {"dir\\ space", "dir\\\\\\ space"},
      {"two\\\\#", "two\\\\\\\\\\#"},
      {"a:b%c", "a:b%c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = {c.name};
    // The name stands on both sides of the colon, so both loops must quote it alike.
    EXPECT_EQ(FormatDepfile(names, names), c.written + ": \\\n  " + c.written + "\n");
  }
}

TEST(Depfile, IsOneRuleWithItsLineBreaksEscaped) {
  std::vector<std::string> targets = {"o/A.i3", "o/A.m3"};
  std::vector<std::string> prerequisites = {"A.evt", "T/A.i3"};
  EXPECT_EQ(FormatDepfile(targets, prerequisites), "o/A.i3 \\\no/A.m3: \\\n  A.evt \\\n  T/A.i3\n");
  // With no prerequisites the rule ends at the colon, without a dangling continuation.
  EXPECT_EQ(FormatDepfile(targets, {}), "o/A.i3 \\\no/A.m3:\n");
}

}  // namespace
}  // namespace tessel
