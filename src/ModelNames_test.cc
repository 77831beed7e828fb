#include "ModelNames.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tessel {
namespace {

// A name of size small letters but for the byte at bad (none where bad is
// size or more), which is c.
std::string NameWith(std::size_t size, std::size_t bad, char c) {
  std::string name(size, 'x');
  if (bad < size) name[bad] = c;
  return name;
}

// The words of the key overlap, and a name of more than 16 bytes is read a
// word at a time in between: a wrong byte anywhere, in a name of any size,
// must be seen.
TEST(IsPlainName, EveryPositionOfNamesOfEverySize) {
  for (std::size_t size = 1; size <= 40; ++size) {
    EXPECT_TRUE(IsPlainName(NameWith(size, size, 0))) << size;
    EXPECT_FALSE(IsPlainName(std::string(size, 'B'))) << size;  // no small letter
    for (std::size_t bad = 0; bad < size; ++bad) {
      for (char c : {'.', '-', ' ', '\0', '\x80', '\xff', '`', '{', '@', '[', '/', ':'}) {
        EXPECT_FALSE(IsPlainName(NameWith(size, bad, c))) << size << " " << bad << " " << int(c);
      }
      EXPECT_EQ(IsPlainName(NameWith(size, bad, '_')), bad > 0) << size << " " << bad;
      EXPECT_EQ(IsPlainName(NameWith(size, bad, '7')), bad > 0) << size << " " << bad;
    }
  }
}

TEST(IsPlainName, Cases) {
  const struct {
    std::string_view name;
    bool plain;
  } kCases[] = {
      {"", false},    {"a", true},      {"A", false},       {"_a", false},
      {"aB_9", true}, {"BEGIN", false}, {"Begin", true},    {"x1", true},
      {"9a", false},  {"ab", true},     {"Foo.Bar", false}, {"caf\xc3\xa9", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
}

TEST(ModelNames, SuggestionsAndRecasing) {
  const struct {
    std::string_view name, lead, better;
  } kSuggestions[] = {
      {"my-event", "E", "myEvent"}, {"9lives", "E", "E9lives"}, {"--", "a", "a"},
      {"a b.c", "a", "aBC"},        {"_x", "View", "View_x"},   {"ok", "Alg", "ok"},
  };
  for (const auto& c : kSuggestions) EXPECT_EQ(Suggestion(c.name, c.lead), c.better) << c.name;
  EXPECT_EQ(Recased("BEGIN", true), "Begin");
  EXPECT_EQ(Recased("END", false), "end");
  EXPECT_EQ(Qualifier("Fmt.Int"), "Fmt");
  EXPECT_EQ(Qualifier("INTEGER"), "INTEGER");
}

TEST(ModelNames, Designators) {
  const struct {
    std::string_view name;
    std::size_t maxParts;
    bool designator;
  } kCases[] = {
      {"INTEGER", 2, true}, {"Fmt.T", 2, true},     {"A.B.C", 2, false}, {"A.B.C", 3, true},
      {"Fmt.", 2, false},   {".T", 2, false},       {"", 2, false},      {"BEGIN", 2, false},
      {"M.END", 2, false},  {"Begin.End", 2, true}, {"a-b", 2, false},   {"9T", 2, false},
      {"T_1.x9", 2, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsDesignator(c.name, c.maxParts), c.designator) << c.name << " " << c.maxParts;
  }
}

}  // namespace
}  // namespace tessel
