#include "SourceLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace tessel {
namespace {

TEST(SourceLines, FindsEachLineInAnyOrder) {
  const std::string_view text = "one\ntwo\r\n\nfour";
  struct Case {
    std::int64_t n;
    std::string_view line;
  };
  // Forwards, back again, past the end and before the start.
  const Case cases[] = {{1, "one"},   {2, "two\r"}, {3, ""}, {4, "four"}, {5, ""},
                        {2, "two\r"}, {4, "four"},  {0, ""}, {1, "one"},  {-1, ""}};
  SourceLines lines(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(lines.Line(c.n), c.line);
  }
}

}  // namespace
}  // namespace tessel
