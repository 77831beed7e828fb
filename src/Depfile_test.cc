/*
 * Pins the exact text of the depfile rule and the reasons for which a name is refused. Names that
 * pass WhyDepfileCannotName go on to FormatDepfile and are compared in both roles, as target and
 * as prerequisite. Names that fail are compared by the reason alone, since FormatDepfile has no
 * way to write them.
 */
#include "Depfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessel {
namespace {

// How make and ninja read each name back is checked against make and ninja
// themselves by tests/Depfile_test.sh; these pin the text.
TEST(Depfile, QuotesWhatMakeWouldReadOtherwise) {
  // The two expected texts differ only where the name holds a "%", which is escaped in a target
  // alone.
  struct Case {
    std::string name;
    std::string asTarget;
    std::string asPrerequisite;
  };
  const Case cases[] = {
      {"out/SortIE.i3", "out/SortIE.i3", "out/SortIE.i3"},
      {"my dir/Sort.evt", "my\\ dir/Sort.evt", "my\\ dir/Sort.evt"},
      {"a  b", "a\\ \\ b", "a\\ \\ b"},
      {"$HOME/x$$.evt", "$$HOME/x$$$$.evt", "$$HOME/x$$$$.evt"},
      {"#1/Sort.evt", "\\#1/Sort.evt", "\\#1/Sort.evt"},
      {"back\\slash", "back\\slash", "back\\slash"},
      {"dir\\ space", "dir\\\\\\ space", "dir\\\\\\ space"},
      {"c:/a::b", "c\\:/a\\:\\:b", "c\\:/a\\:\\:b"},
      // Only in a target would "%" make the rule a pattern.
      {"50%/a%%b", "50\\%/a\\%\\%b", "50%/a%%b"},
      {"two\\\\%", "two\\\\\\\\\\%", "two\\\\%"},
      {"!(),+-.@]{}~", "!(),+-.@]{}~", "!(),+-.@]{}~"},
      {"\xc3\xa9t\xe9", "\xc3\xa9t\xe9", "\xc3\xa9t\xe9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WhyDepfileCannotName(c.name), std::nullopt);
    std::vector<std::string> names = {c.name};
    // The last target ends in ":" and each prerequisite opens a line of its own, so even a single
    // pair spans two lines.
    EXPECT_EQ(FormatDepfile(names, names), c.asTarget + ": \\\n  " + c.asPrerequisite + "\n");
  }
}

TEST(Depfile, IsOneRuleWithItsLineBreaksEscaped) {
  std::vector<std::string> targets = {"o/A.i3", "o/A.m3"};
  std::vector<std::string> prerequisites = {"A.evt", "T/A.i3"};
  EXPECT_EQ(FormatDepfile(targets, prerequisites), "o/A.i3 \\\no/A.m3: \\\n  A.evt \\\n  T/A.i3\n");
  // Without prerequisites no escaped line break may follow the colon, or the rule would run on
  // into the next line.
  EXPECT_EQ(FormatDepfile(targets, {}), "o/A.i3 \\\no/A.m3:\n");
}

TEST(Depfile, RefusesNamesThatMakeOrNinjaWouldMisread) {
  struct Case {
    std::string name;
    std::string reason;
  };
  // The scan goes by position in the name, not by kind of fault. In the name with two backslashes
  // before ":", the first is followed by a backslash and passes; the second is the one reported. A
  // double quote is the one character shown in single quotes.
  const Case cases[] = {
      {"a\nb.evt", "make cannot read a line feed in a name"},
      {"a\tb.evt", "ninja cannot read a control character in a name"},
      {"a\rb.evt", "ninja cannot read a control character in a name"},
      {"a\x01.evt", "ninja cannot read a control character in a name"},
      {"a\x7f.evt", "ninja cannot read a control character in a name"},
      {"a;b.evt", "make cannot read \";\" in a name"},
      {"a=b.evt", "make cannot read \"=\" in a name"},
      {"a[1].evt", "make cannot read \"[\" in a name"},
      {"a\"b.evt", "ninja cannot read '\"' in a name"},
      {"a&b.evt", "ninja cannot read \"&\" in a name"},
      {"Tom's.evt", "ninja cannot read \"'\" in a name"},
      {"a*.evt", "ninja cannot read \"*\" in a name"},
      {"a<b.evt", "ninja cannot read \"<\" in a name"},
      {"a>b.evt", "ninja cannot read \">\" in a name"},
      {"a?.evt", "ninja cannot read \"?\" in a name"},
      {"a^b.evt", "ninja cannot read \"^\" in a name"},
      {"a`b.evt", "ninja cannot read \"`\" in a name"},
      {"a|b.evt", "ninja cannot read \"|\" in a name"},
      {"~/Sort.evt", "make reads a leading \"~\" as a home directory"},
      {"a\\#b.evt", "make and ninja read \"\\#\" differently"},
      {"a\\\\:b.evt", "make and ninja read \"\\:\" differently"},
      {"a\\$b.evt", "make and ninja read \"\\$\" differently"},
      // The first fault is the one named.
      {"a|b;c", "ninja cannot read \"|\" in a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WhyDepfileCannotName(c.name), c.reason);
  }
}

}  // namespace
}  // namespace tessel
