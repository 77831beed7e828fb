/*
 * Runs the whole program on files held in memory and compares its exit status and both output
 * streams with the expected text. Each case sets the files, the arguments and the streams that
 * count as terminals, so it covers the choice of carets as well as their drawing. What TextSink
 * prints is seen only through Run, never by calling the sink directly.
 */
#include "DiagnosticSink.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Driver.h"
#include "FakeFileLayer.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

// The warning's own line, shared by the cases that differ only in whether a caret follows; they
// append the caret text to it or leave it bare.
const std::string kClash =
    "tessel: file Twice.evt, line 2: warning: event \"Swap\" makes TwiceViewClass.m3 declare "
    "\"Swap\" twice in one scope, where the output event Swap on line 1 makes it too: rename one "
    "of them\n";

// The source line and the caret under the range follow an error or a
// warning, on its stream, where a person reads standard error or asks for
// them; the last of --caret and --no-caret wins.
TEST(TextSink, ShowsTheCaretUnderTheRangeWhereAskedOrOnATerminal) {
  // A stream listed in terminals is one that the fake file system reports as a terminal; a stream
  // left out is not.
  struct Case {
    const char* label;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::set<Stream> terminals;
    int status;
    std::string out;
    std::string err;
  };
  const std::map<std::string, std::string> twice = {{"Twice.evt", "OUTPUT Swap;\nUPDATE Swap;\n"}};
  // "UPDATE " takes seven columns, so seven blanks follow the gutter before the caret, and the
  // four letters of Swap give one "^" and three "~".
  const std::string caret = " 2 | UPDATE Swap;\n   |        ^~~~\n";
  // The syntax error goes to standard output with status 1, while warnings go to standard error
  // and leave the status at 0. With no option given, a terminal on standard error turns carets on,
  // and one on standard output alone does not. The missing import is reported on a whole line,
  // with no column, so even --caret adds nothing there.
  const Case cases[] = {
      {"a syntax error's token, on standard output",
       {{"Bad.evt", "OUTPUT A;\nOUTPUT B (x: Point);\n"}},
       {"--caret", "Bad"},
       {},
       1,
       "tessel: file Bad.evt, line 2: syntax error, expected print procedure for type Point, but "
       "found ')'\n"
       " 2 | OUTPUT B (x: Point);\n"
       "   |                   ^\n",
       ""},
      {"a warning's name, with standard error a terminal",
       twice,
       {"--check", "Twice"},
       {Stream::Err},
       0,
       "",
       kClash + caret},
      {"a template's warning",
       {{"Sort.evt", "OUTPUT Swap;\n"},
        {"t/LineoView.i3", "x\n"},
        {"t/LineoView.m3", "(* #(_ALGNAM_) *)\n"}},
       {"--check", "--caret", "-templates", "t", "-Lineo", "Draw", "Sort"},
       {},
       0,
       "",
       "tessel: file t/LineoView.m3, line 1: warning: \"#(_ALGNAM_)\" is not a placeholder and is "
       "copied as it stands; did you mean #(_ALGNAME_)?\n"
       " 1 | (* #(_ALGNAM_) *)\n"
       "   |    ^~~~~~~~~~~\n"},
      {"after a tab, which stays a tab",
       {{"Twice.evt", "OUTPUT Swap;\n\tUPDATE Swap;\n"}},
       {"--check", "--caret", "Twice"},
       {},
       0,
       "",
       kClash + " 2 | \tUPDATE Swap;\n   | \t       ^~~~\n"},
      {"after a character beyond ASCII, one column",
       {{"Twice.evt", "OUTPUT Swap;\n(* caf\xC3\xA9 *) UPDATE Swap;\n"}},
       {"--check", "--caret", "Twice"},
       {},
       0,
       "",
       kClash + " 2 | (* caf\xC3\xA9 *) UPDATE Swap;\n   |                   ^~~~\n"},
      {"none under a whole line",
       {{"Done.evt", "UPDATE Done (ok: BOOLEAN);\n"}},
       {"--check", "--caret", "Done"},
       {},
       0,
       "",
       "tessel: file Done.evt, line 1: warning: argument \"ok\" of Done is printed with "
       "ParloFmt.Bool, but DoneTranscriptView.m3 does not import ParloFmt: add IMPORT ParloFmt\n"},
      {"none by default", twice, {"--check", "Twice"}, {Stream::Out}, 0, "", kClash},
      {"none with --no-caret",
       twice,
       {"--check", "--no-caret", "Twice"},
       {Stream::Err},
       0,
       "",
       kClash},
      {"--caret last",
       twice,
       {"--no-caret", "--check", "--caret", "Twice"},
       {},
       0,
       "",
       kClash + caret},
      {"--no-caret last",
       twice,
       {"--caret", "--check", "--no-caret", "Twice"},
       {Stream::Err},
       0,
       "",
       kClash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new file system for each case keeps the output of one run out of the next comparison.
    FakeFileSystem fs;
    fs.files.insert(c.files.begin(), c.files.end());
    fs.terminals = c.terminals;
    EXPECT_EQ(tessel::Run(c.args, fs, TemplateBundle::Get()), c.status);
    EXPECT_EQ(fs.out, c.out);
    EXPECT_EQ(fs.err, c.err);
  }
}

}  // namespace
}  // namespace tessel
