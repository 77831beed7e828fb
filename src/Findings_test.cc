#include "Findings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ShownDiagnostics.h"

namespace tessel {
namespace {

// The views that the check takes from the file, by their text.
std::string_view Token(std::string_view text, std::string_view token, std::size_t from = 0) {
  return text.substr(text.find(token, from), token.size());
}

TEST(Findings, PlacesEachWarningAtItsTokenInLineOrder) {
  const std::string text = "IMPORT A.B;\nOUTPUT END (x: INTEGER;\n  y: T.U);\nOUTPUT END;\n";
  Findings findings;
  std::size_t last = findings.Warn(Code::NameClash, {4, Token(text, "END", 20)}, "second END");
  findings.AddRelated(last, {2, Token(text, "END")}, "the first");
  findings.Warn(Code::ReservedWord, {2, Token(text, "END")}, "first END");
  std::size_t dotted = findings.Warn(Code::DottedImport, {1, Token(text, "A.B")}, "dotted");
  findings.AddFix(dotted, "write IMPORT A", {1, Token(text, "A.B")}, "A");
  findings.Warn(Code::NotAnIdentifier, {}, "the file's name");
  std::vector<Diagnostic> placed = std::move(findings).Placed(text);
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0].message, "the file's name");
  EXPECT_EQ(placed[0].range, On(0, 0, 0));
  EXPECT_EQ(placed[1].range, On(1, 8, 11));
  EXPECT_EQ(placed[1].fixes, (std::vector<Fix>{{"write IMPORT A", {{On(1, 8, 11), "A"}}}}));
  EXPECT_EQ(placed[2].range, On(2, 8, 11));
  EXPECT_EQ(placed[3].range, On(4, 8, 11));
  EXPECT_EQ(placed[3].related, (std::vector<RelatedPlace>{{"", On(2, 8, 11), "the first"}}));
}

// A message names the line it was given, so a token on another line, or
// no part of the file, makes its range the whole of that line; an edit
// needs its exact place, and without one the fix is dropped.
TEST(Findings, AMessageKeepsItsLineAndAnEditItsPlace) {
  const std::string text = "OUTPUT E (x:\n  T.U);\n";
  const std::string elsewhere = "T.U";
  Findings findings;
  std::size_t onType = findings.Warn(Code::MissingImport, {1, Token(text, "T.U")}, "type");
  findings.AddFix(onType, "add IMPORT T", {1, std::string_view(text).substr(0, 0)}, "IMPORT T;\n");
  findings.AddFix(onType, "elsewhere", {1, elsewhere}, "X");
  std::size_t literal = findings.Warn(Code::MissingImport, {1, elsewhere}, "literal");
  findings.AddFix(literal, "insert", {2, Token(text, "T.U").substr(3)}, ", X");
  std::vector<Diagnostic> placed = std::move(findings).Placed(text);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].range, On(1, 0, 0));
  EXPECT_EQ(placed[0].fixes, (std::vector<Fix>{{"add IMPORT T", {{On(1, 1, 1), "IMPORT T;\n"}}}}));
  EXPECT_EQ(placed[1].range, On(1, 0, 0));
  EXPECT_EQ(placed[1].fixes, (std::vector<Fix>{{"insert", {{On(2, 6, 6), ", X"}}}}));
}

}  // namespace
}  // namespace tessel
