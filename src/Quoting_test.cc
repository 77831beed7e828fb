#include "Quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel {
namespace {

TEST(Quoting, EscapesWhatATerminalWouldActOnAndNothingElse) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"Sort.v2 my-view (x) \\t \"q\" ~", "Sort.v2 my-view (x) \\t \"q\" ~"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {std::string("\0\x01\x1b[2J\x1f\x7f", 8), "\\x00\\x01\\x1b[2J\\x1f\\x7f"},
      // Characters beyond ASCII, of two, three and four bytes, at the edges
      // of their ranges.
      {"Tri\xc3\xa9 \xc2\xa0 \xe0\xa0\x80 \xed\x9f\xbf \xef\xbf\xbf \xf0\x90\x80\x80 "
       "\xf4\x8f\xbf\xbf",
       "Tri\xc3\xa9 \xc2\xa0 \xe0\xa0\x80 \xed\x9f\xbf \xef\xbf\xbf \xf0\x90\x80\x80 "
       "\xf4\x8f\xbf\xbf"},
      // C1 controls: U+0080, U+009B (a terminal's one-byte CSI) and U+009F.
      {"\xc2\x80|\xc2\x9b|\xc2\x9f", "\\xc2\\x80|\\xc2\\x9b|\\xc2\\x9f"},
      // A lone continuation byte, a lead byte without its continuation, and
      // bytes that never start a character.
      {"\x80 \xbf \xc3 \xc3x \xe2\x82 \xff\xfe", "\\x80 \\xbf \\xc3 \\xc3x \\xe2\\x82 \\xff\\xfe"},
      // Overlong forms, a surrogate and a code point past U+10FFFF.
      {"\xc0\xaf \xe0\x9f\xbf \xf0\x8f\xbf\xbf \xed\xa0\x80 \xf4\x90\x80\x80",
       "\\xc0\\xaf \\xe0\\x9f\\xbf \\xf0\\x8f\\xbf\\xbf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      // Cut short at the end of the text.
      {"x\xf0\x9f\x98", "x\\xf0\\x9f\\x98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(ShownForMessage(c.text), c.shown);
    EXPECT_EQ(QuotedForMessage(c.text), "\"" + c.shown + "\"");
  }
}

}  // namespace
}  // namespace tessel
