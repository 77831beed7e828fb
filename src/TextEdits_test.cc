/*
 * Runs ApplyFixes on short texts and compares the resulting text, the count of fixes and the
 * overlap with the values in a table row. The helpers build each row's edits and wrap them in
 * diagnostics, so the order of the lists in a row is the order in which ApplyFixes meets the
 * fixes. One table holds fixes that can be made together, the other fixes with a collision among
 * them.
 */
#include "TextEdits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessel {
namespace {

// An edit within one line, from column `from` to just before `to`.
TextEdit On(std::int64_t line, std::int64_t from, std::int64_t to, std::string text) {
  return {{{line, from}, {line, to}}, std::move(text)};
}

TextEdit Insert(std::int64_t line, std::int64_t column, std::string text) {
  // An empty range replaces no bytes, so the edit only adds its text in front of that column.
  return On(line, column, column, std::move(text));
}

// A warning for each list of edits, with those edits as its one fix.
std::vector<Diagnostic> Warnings(const std::vector<std::vector<TextEdit>>& fixes) {
  std::vector<Diagnostic> warnings;
  for (const std::vector<TextEdit>& edits : fixes) {
    Diagnostic d;
    d.fixes.push_back({"fix", edits});
    warnings.push_back(std::move(d));
  }
  return warnings;
}

struct EditCase {
  const char* label;
  std::string text;
  std::vector<std::vector<TextEdit>> fixes;
  std::string fixed;
  // Counts distinct fixes, not edits: two edits in one list count 1, and so do two equal lists.
  std::size_t made;
};

TEST(ApplyFixes, MakesEachFixOnceAndKeepsEveryOtherByte) {
  // Some rows list their edits against the order of the text, so they depend on the sort. In "ab"
  // the replacement of offsets 0 to 2 comes first in the list, yet the insertion at 0 is placed
  // before it, giving "IX".
  const EditCase cases[] = {
      {"Nothing", "OUTPUT A;\n", {}, "OUTPUT A;\n", 0},
      {"Replacement", "OUTPUT BEGIN;\n", {{On(1, 8, 13, "Begin")}}, "OUTPUT Begin;\n", 1},
      {"AtTheStart", "OUTPUT A;\n", {{Insert(1, 1, "IMPORT X;\n")}}, "IMPORT X;\nOUTPUT A;\n", 1},
      {"AtTheEndOfTheText", "OUTPUT A", {{Insert(1, 9, ";")}}, "OUTPUT A;", 1},
      {"InsertionsAtOnePlaceInTheirOrder",
       "IMPORT A;\n",
       {{Insert(1, 9, ", X")}, {Insert(1, 9, ", Y")}},
       "IMPORT A, X, Y;\n",
       2},
      {"TheSameFixTwiceIsOne",
       "IMPORT A;\n",
       {{Insert(1, 9, ", X")}, {Insert(1, 9, ", X")}},
       "IMPORT A, X;\n",
       1},
      {"InsertionAtTheEndOfAReplacementAfterIt",
       "IMPORT A.B;\n",
       {{Insert(1, 11, ", X")}, {On(1, 8, 11, "A")}},
       "IMPORT A, X;\n",
       2},
      {"InsertionAtTheStartOfAReplacementBeforeIt",
       "ab",
       {{On(1, 1, 3, "X")}, {Insert(1, 1, "I")}},
       "IX",
       2},
      {"ColumnsInBytesOnLaterLines",
       "(* \xC3\xA9 *)\r\nOUTPUT END (VAR: INTEGER);\nOUTPUT B;\n",
       {{On(2, 8, 11, "End")}, {On(2, 13, 16, "var")}},
       "(* \xC3\xA9 *)\r\nOUTPUT End (var: INTEGER);\nOUTPUT B;\n",
       2},
      {"AFixOfTwoEditsIsOne",
       "OUTPUT A (B: T);\n",
       {{On(1, 8, 9, "X"), On(1, 11, 12, "y")}},
       "OUTPUT X (y: T);\n",
       1},
      {"ADeletion", "IMPORT A, B;\n", {{On(1, 9, 12, "")}}, "IMPORT A;\n", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    FixedText fixed = ApplyFixes(c.text, Warnings(c.fixes));
    EXPECT_EQ(fixed.overlap, std::nullopt);
    EXPECT_EQ(fixed.text, c.fixed);
    EXPECT_EQ(fixed.fixes, c.made);
  }
}

struct OverlapCase {
  const char* label;
  std::vector<std::vector<TextEdit>> fixes;
  // The later edit is the later in the text, not in the list. In PartOfOneAnother, y covers
  // columns 8 to 11 and x starts at 10, so the place is column 10 though x is listed first.
  Position at;
};

// Fixes that would change the same bytes make nothing, and say where the
// later of two edits starts.
TEST(ApplyFixes, MakesNoneWhereTwoOverlap) {
  const std::string text = "IMPORT A.B;\nOUTPUT BEGIN (END: INTEGER);\n";
  const OverlapCase cases[] = {
      {"TheSameBytesTwoWays", {{On(2, 8, 13, "Begin")}, {On(2, 8, 13, "Start")}}, {2, 8}},
      {"PartOfOneAnother", {{On(2, 10, 13, "x")}, {On(2, 8, 12, "y")}}, {2, 10}},
      {"AnInsertionAmongReplacedBytes", {{On(1, 8, 11, "A")}, {Insert(1, 9, "x")}}, {1, 9}},
      {"AFixWhoseEditsOverlap", {{On(2, 15, 18, "end"), On(2, 17, 19, "x")}}, {2, 17}},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::vector<TextEdit>> fixes = c.fixes;
    // It sorts first and ends at offset 0, so it leaves the reported place alone, and the empty
    // result shows that one collision also drops unrelated fixes.
    fixes.push_back({Insert(1, 1, "IMPORT Fmt;\n")});  // one that overlaps nothing
    FixedText fixed = ApplyFixes(text, Warnings(fixes));
    EXPECT_EQ(fixed.overlap, c.at);
    EXPECT_EQ(fixed.text, "");
    EXPECT_EQ(fixed.fixes, 0u);
  }
}

}  // namespace
}  // namespace tessel
