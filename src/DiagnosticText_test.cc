#include "DiagnosticText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ShownDiagnostics.h"

namespace tessel {
namespace {

TEST(DiagnosticText, EachFormAsTheRunPrintsIt) {
  struct Case {
    Diagnostic diagnostic;
    std::string line;
  };
  const RelatedPlace fromTemplate{"t/AlgClass.i3", On(14, 0, 0), "the template line"};
  const Case cases[] = {
      {{"Sort.evt",
        On(3, 8, 11),
        Severity::Warning,
        Code::ReservedWord,
        "event name \"END\"",
        {},
        {}},
       "tessel: file Sort.evt, line 3: warning: event name \"END\"\n"},
      {{"Sort.evt", On(0, 0, 0), Severity::Warning, Code::NotAnIdentifier, "the name", {}, {}},
       "tessel: file Sort.evt: warning: the name\n"},
      {{"Sort.evt", On(2, 1, 2), Severity::Error, Code::SyntaxError, "syntax error", {}, {}},
       "tessel: file Sort.evt, line 2: syntax error\n"},
      // An error before the first line still names line 0.
      {{"Sort.evt", On(0, 0, 0), Severity::Error, Code::ReadError, "problem reading", {}, {}},
       "tessel: file Sort.evt, line 0: problem reading\n"},
      {{"Sort.evt", On(2, 1, 2), Severity::Hint, Code::IllegalCharacter, "the character", {}, {}},
       "tessel: hint: the character\n"},
      {{"t/Unit.i3", On(7, 0, 0), Severity::Error, Code::BadTemplate, "unknown", {}, {}},
       "tessel: bad template file t/Unit.i3, line 7: unknown\n"},
      {{"t/Unit.i3", On(7, 0, 0), Severity::Error, Code::ImportNameTooLong, "ABC", {}, {}},
       "tessel: imported interface name too long! (t/Unit.i3, line 7: ABC)\n"},
      {{"SortAlgClass.i3",
        On(12, 0, 0),
        Severity::Error,
        Code::Modula3Fault,
        "expected ';'",
        {fromTemplate},
        {}},
       "tessel: file SortAlgClass.i3, line 12: expected ';' (from t/AlgClass.i3, line 14)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextLine(c.diagnostic), c.line);
}

TEST(DiagnosticText, ACaretUnderTheRangeAsTheLineIsShown) {
  struct Case {
    std::string_view name;
    Range range;
    std::string_view source;
    std::string carets;
  };
  const Case cases[] = {
      {"a token", On(3, 8, 11), "OUTPUT END (x: INTEGER);",
       " 3 | OUTPUT END (x: INTEGER);\n   |        ^~~\n"},
      {"one byte", On(12, 1, 2), "/x", " 12 | /x\n    | ^\n"},
      {"no width: the end of the input", On(1, 10, 10), "OUTPUT A ",
       " 1 | OUTPUT A \n   |          ^\n"},
      {"tabs stay tabs", On(2, 3, 6), "\t\tEND;", " 2 | \t\tEND;\n   | \t\t^~~\n"},
      {"a character beyond ASCII is one column", On(1, 8, 11), "(*\xC3\xA9*) END",
       " 1 | (*\xC3\xA9*) END\n   |       ^~~\n"},
      {"an escaped control byte is as wide as its escape", On(1, 3, 4), "\x01 X",
       " 1 | \\x01 X\n   |      ^\n"},
      {"the carriage return that ends the line is not shown", On(1, 1, 4), "END\r",
       " 1 | END\n   | ^~~\n"},
      {"a range past the line's end is cut there", On(1, 2, 40), "abc", " 1 | abc\n   |  ^~\n"},
      {"the whole line has no caret", On(4, 0, 0), "OUTPUT A;", ""},
      {"the file as a whole has none", On(0, 0, 0), "", ""},
      {"a column past the line has none", On(1, 9, 10), "abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // CaretLines reads nothing but the range, so the other fields are only there to fill the
    // record.
    Diagnostic d{"Sort.evt", c.range, Severity::Warning, Code::ReservedWord, "m", {}, {}};
    EXPECT_EQ(CaretLines(d, c.source), c.carets);
  }
}

}  // namespace
}  // namespace tessel
