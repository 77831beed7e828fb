#include "lsp/Documents.h"

#include <gtest/gtest.h>

namespace tessel::lsp {
namespace {

// "é" is two bytes and one UTF-16 unit; "😀" four bytes and two units.
constexpr std::string_view kText = "ab\n\xC3\xA9x\n\xF0\x9F\x98\x80y\n";

TEST(LineMap, Utf16PositionsAndByteOffsets) {
  LineMap lines(kText);
  struct Case {
    Utf16Position position;
    std::size_t offset;
  };
  const Case cases[] = {
      {{0, 0}, 0}, {{0, 2}, 2}, {{1, 0}, 3}, {{1, 1}, 5}, {{1, 2}, 6}, {{2, 2}, 11}, {{2, 3}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.line << ":" << c.position.character);
    EXPECT_EQ(lines.OffsetOf(c.position), c.offset);
    EXPECT_EQ(lines.PositionAt(c.offset), c.position);
  }
  // Past a line's end is its end; past the last line the text's end.
  EXPECT_EQ(lines.OffsetOf({0, 50}), 2u);
  EXPECT_EQ(lines.OffsetOf({9, 0}), kText.size());
  EXPECT_EQ(lines.OffsetOf({-1, 0}), 0u);
  // Inside a character of two units: after it.
  EXPECT_EQ(lines.OffsetOf({2, 1}), 11u);
}

TEST(LineMap, DiagnosticPositionsCountBytesFromOne) {
  LineMap lines(kText);
  EXPECT_EQ(lines.ProtocolPosition({2, 3}), (Utf16Position{1, 1}));  // after the é
  EXPECT_EQ(lines.ProtocolPosition({2, 0}), (Utf16Position{1, 0}));
  EXPECT_EQ(lines.ProtocolPosition({2, 99}), (Utf16Position{1, 2}));
  EXPECT_EQ(lines.ProtocolPosition({0, 0}), (Utf16Position{0, 0}));
}

TEST(Documents, ChangesApplyInTurn) {
  Documents documents;
  documents.Open("u", "OUTPUT A;\nOUTPUT B;\n", 1);
  EXPECT_TRUE(documents.Change("u", std::pair{Utf16Position{1, 7}, Utf16Position{1, 8}}, "Bee", 2));
  EXPECT_TRUE(
      documents.Change("u", std::pair{Utf16Position{0, 0}, Utf16Position{0, 0}}, "(* *)", 3));
  ASSERT_NE(documents.Find("u"), nullptr);
  EXPECT_EQ(documents.Find("u")->text, "(* *)OUTPUT A;\nOUTPUT Bee;\n");
  EXPECT_EQ(documents.Find("u")->version, 3);
  // An end before the start replaces nothing.
  EXPECT_TRUE(documents.Change("u", std::pair{Utf16Position{0, 3}, Utf16Position{0, 1}}, "!", 4));
  EXPECT_EQ(documents.Find("u")->text, "(* !*)OUTPUT A;\nOUTPUT Bee;\n");
  EXPECT_TRUE(documents.Change("u", std::nullopt, "whole", 5));
  EXPECT_EQ(documents.Find("u")->text, "whole");
  documents.Close("u");
  EXPECT_EQ(documents.Find("u"), nullptr);
  EXPECT_FALSE(documents.Change("u", std::nullopt, "x", 6));
}

}  // namespace
}  // namespace tessel::lsp
