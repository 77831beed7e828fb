/*
 * Expands small templates over events, parsed from event file text or built by hand, and compares
 * exact bytes, results, faults, write sizes and the origins of lines. The usual way is Parsed for
 * the events, then Expand, which runs Template::Generate into a RecordingWriter and hands back
 * what that writer kept. Tests of write faults, line origins and line events call Generate
 * themselves, as they need arguments that Expand does not offer. Case tables run in a loop where
 * SCOPED_TRACE names the failing case. At the end, a plain model of the import writer, one
 * character at a time, is held against the real one on random templates.
 */
#include "Template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FakeFileLayer.h"
#include "FileLayer.h"
#include "Generated.h"
#include "ShownDiagnostics.h"

namespace tessel {
namespace {

using Template::Result;
using Event = EventFile::Event;

// Keeps every piece it is handed; once a write would reach byte faultAt it
// reports faultStatus instead and keeps nothing of that write.
class RecordingWriter final : public Writer {
 public:
  // One entry per accepted call, not joined, so that tests can check how the output was cut into
  // writes as well as what it says.
  std::vector<std::string> pieces;
  std::optional<std::size_t> faultAt;
  IoStatus faultStatus = IoStatus::Failed;

  IoStatus Write(std::string_view text) override {
    // A write that ends exactly at faultAt still passes: with faultAt 4, "abc\n" is kept and the
    // next non-empty write fails. With faultAt 0 the first non-empty write fails.
    if (faultAt && written_ + text.size() > *faultAt) return faultStatus;
    pieces.emplace_back(text);
    written_ += text.size();
    return IoStatus::Ok;
  }
  IoStatus Close() override { return IoStatus::Ok; }

  std::string Text() const {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
  }

 private:
  // Counts accepted bytes only. A refused write leaves it as it was, so the limit is measured
  // against what Text() returns.
  std::size_t written_ = 0;
};

// Holds its own copies of the text and the pieces, because the writer that Expand fills is gone
// when Expand returns. The fault is of interest only where the result reports one.
struct Expansion {
  Result result;
  std::string text;
  std::vector<std::string> pieces;
  Template::Fault fault;
};

// Expands with the algorithm name "Sort"; every piece must fit the writer's buffer.
Expansion Expand(const EventFile& file, std::string_view templateText,
                 std::optional<std::string_view> viewName = std::nullopt,
                 std::string_view algName = "Sort") {
  RecordingWriter out;
  Template::Fault fault;
  Result result = Template::Generate(file, algName, viewName, templateText, out, &fault);
  // The check is EXPECT and not ASSERT because a fatal assertion can only stand in a function that
  // returns void. It runs for each expansion made through Expand, so the limit on write size is
  // tested well beyond the tests about pieces.
  for (const std::string& piece : out.pieces) EXPECT_LE(piece.size(), Template::kMaxWrite);
  return {result, out.Text(), out.pieces, fault};
}

// A parse failure is recorded with its message, but the file is returned all the same, so a wrong
// expansion reported after such a failure may be a mere consequence of it.
EventFile Parsed(std::string_view evt) {
  EventFile file;
  std::optional<std::string> message =
      Shown(EventFile::Parse(*MemoryReader(std::string(evt)), file));
  EXPECT_FALSE(message) << message.value_or("");
  return file;
}

// Three events: A with two arguments in one group, B without, C with one.
constexpr std::string_view kAbcEvents =
    "OUTPUT A(x, y: INTEGER);\nUPDATE B;\nOUTPUT C(READONLY z: TEXT);\n";

// The lines, each ended by LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += '\n';
  return text;
}

TEST(TemplateExpansion, WorkedExampleByteForByte) {
  EventFile file = Parsed(
      "IMPORT Rect;\nOUTPUT Start(n: INTEGER);\nUPDATE Tick;\n"
      "OUTPUT Swap(i, j: INTEGER; READONLY note: TEXT);\n");
  // "$Thread" at a line start begins a collection, and #(_IMPORTS_) then writes "$Rect", a line
  // feed and "!", which adds Rect and ends it: one statement with Thread before Rect. The line
  // feed after the placeholder ends the statement's line. "( n: INTEGER)" has a blank after the
  // parenthesis because the argument string itself begins with one.
  std::string templateText =
      Lines({"INTERFACE #(_ALGNAME_)Events;", "$Thread", "#(_IMPORTS_)", "#{_OUTPUT",
             "PROCEDURE #(_EVENT_) (#(_ARGSTR_));", "#}", "#{", "#(_EVENT_)(", "#{",
             "  #(_ARGNAME_)", "#|", "  ,", "#}", ")", "#}", "END #(_ALGNAME_)Events."});
  // The import set yields its names in the order they first arrived.
  std::string expected = Lines(
      {"INTERFACE SortEvents;", "<*NOWARN*> IMPORT Thread, Rect;", "PROCEDURE Start ( n: INTEGER);",
       "PROCEDURE Swap ( i, j: INTEGER; READONLY note: TEXT);", "Start(", "  n", ")", "Tick(", ")",
       "Swap(", "  i", "  ,", "  j", "  ,", "  note", ")", "END SortEvents."});
  Expansion expansion = Expand(file, templateText);
  EXPECT_EQ(expansion.result, Result::Done);
  EXPECT_EQ(expansion.text, expected);
}

TEST(TemplateExpansion, EventAndArgumentPlaceholders) {
  EventFile file = Parsed(
      "ALGDATA\n  n: INTEGER;\n\nOUTPUT [5] Swap(i, j: CARDINAL);\n"
      "UPDATE Mark(READONLY p: Point [Point.Format]; label: TEXT);\nFEEDBACK Pick(x: REAL [ ]);\n");
  // The brackets and angle marks make empty text visible. A priority not given comes out as 1,
  // value mode writes nothing while READONLY brings its own blank, and the "[ ]" after REAL gives
  // an empty print procedure, hence "REAL []". The ALGDATA text keeps its closing blank line,
  // which is why the full stop lands on a line of its own.
  std::string templateText = Lines({"#{", "#(_EVENT_) #(_EVENTSTYLE_) #(_EVENTPRIO_)", "#{",
                                    "<#(_ARGMODE_)#(_ARGNAME_): #(_ARGTYPE_) [#(_ARGFMT_)]>", "#}",
                                    "#}", "#(_ALGNAME_)/#(_VIEWNAME_)", "#(_ALGDATA_)."});
  std::string expected =
      Lines({"Swap OutputEvent 5", "<i: CARDINAL [Fmt.Int]>", "<j: CARDINAL [Fmt.Int]>",
             "Mark UpdateEvent 1", "<READONLY p: Point [Point.Format]>",
             "<label: TEXT [TextConv.Encode]>", "Pick FeedbackEvent 1", "<x: REAL []>", "Sort/Tree",
             "  n: INTEGER;", "", "."});
  Expansion expansion = Expand(file, templateText, "Tree");
  EXPECT_EQ(expansion.result, Result::Done);
  EXPECT_EQ(expansion.text, expected);
}

// Events declared with PROCEDURE count as output events, so O2 shows up in the "#{_OUTPUT" loop.
// Filtered or not, a loop visits events in file order, here with the styles mixed so that matches
// are not neighbours.
TEST(TemplateExpansion, FilteredLoopsVisitOnlyTheirStyle) {
  EventFile file = Parsed("OUTPUT O1;\nUPDATE U1;\nFEEDBACK F1;\nPROCEDURE O2;\nUPDATE U2;\n");
  struct Case {
    std::string_view opener;
    std::string_view expected;
  };
  for (const Case& c : {Case{"#{_OUTPUT", "O1\nO2\n"}, Case{"#{_UPDATE", "U1\nU2\n"},
                        Case{"#{_FEEDBACK", "F1\n"}, Case{"#{", "O1\nU1\nF1\nO2\nU2\n"}}) {
    SCOPED_TRACE(c.opener);
    Expansion expansion = Expand(file, std::string(c.opener) + "\n#(_EVENT_)\n#}\n");
    EXPECT_EQ(expansion.result, Result::Done);
    EXPECT_EQ(expansion.text, c.expected);
  }
}

TEST(TemplateArgStr, PlaceholdersWithAndWithoutArguments) {
  EventFile file =
      Parsed("OUTPUT E(lo, hi: INTEGER; READONLY tag: TEXT; n: INTEGER);\nOUTPUT None;\n");
  struct Case {
    std::string_view placeholder;
    std::string_view withArgs;
    std::string_view withoutArgs;
  };
  const Case cases[] = {
      {"#(_ARGSTR_)", " lo, hi: INTEGER; READONLY tag: TEXT; n: INTEGER", " "},
      {"#(_NONULL_ARGSTR_)", " lo, hi: INTEGER; READONLY tag: TEXT; n: INTEGER", "dummy : INTEGER"},
      {"#(_SEMI_ARGSTR_)", ";  lo, hi: INTEGER; READONLY tag: TEXT; n: INTEGER", ""},
      {"#(_ARGSTR_SEMI_)", " lo, hi: INTEGER; READONLY tag: TEXT; n: INTEGER; ", ""},
      {"#(_ARGTYPES_)", "INTEGER, INTEGER, TEXT, INTEGER", ""},
      {"#(_COMMA_ARGTYPES_)", ", INTEGER, INTEGER, TEXT, INTEGER", ""},
      {"#(_SPACED_ARGTYPES_)", "INTEGER INTEGER TEXT INTEGER", ""},
      {"#(_ARGNAMES_)", "lo, hi, tag, n", ""},
      {"#(_COMMA_ARGNAMES_)", ", lo, hi, tag, n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placeholder);
    // One loop covers both columns of the table: its first pass is for E, its second for None. The
    // brackets show leading and trailing blanks and tell empty text from a missing line.
    Expansion expansion = Expand(file, "#{\n[" + std::string(c.placeholder) + "]\n#}\n");
    EXPECT_EQ(expansion.result, Result::Done);
    EXPECT_EQ(expansion.text,
              "[" + std::string(c.withArgs) + "]\n[" + std::string(c.withoutArgs) + "]\n");
  }
}

// Goes through the reader, which must give lo and hi separate groups although their modes and
// types are equal. The next test covers the same rule with group numbers set by hand.
TEST(TemplateArgStr, GroupsDeclaredApartStayApart) {
  Expansion expansion =
      Expand(Parsed("OUTPUT E(lo: INTEGER; hi: INTEGER);\n"), "#{\n#(_ARGSTR_)\n#}\n");
  EXPECT_EQ(expansion.text, " lo: INTEGER; hi: INTEGER\n");
}

// The records are built without the reader, so that group numbers can come in any order. In the
// case 0, 1, 0 the third argument does not rejoin the first: a run ends at the first argument with
// another group number, and c then starts a new run.
TEST(TemplateArgStr, NeighboursMergeExactlyWhenTheyShareAGroup) {
  // Groups 0 and 1 are spelled alike; group 2 differs from them in its mode only.
  const ArgMode groupModes[] = {ArgMode::Value, ArgMode::Value, ArgMode::Readonly};
  struct Case {
    std::string_view name;
    std::vector<std::uint32_t> groupOfArg;  // of the arguments a, b, c, ... in turn
    std::string_view expected;
  };
  const Case cases[] = {
      {"one group", {0, 0}, " a, b: INTEGER"},
      {"equal spellings in two groups", {0, 1}, " a: INTEGER; b: INTEGER"},
      {"different modes", {0, 2}, " a: INTEGER; READONLY b: INTEGER"},
      {"groups in turn", {2, 2, 1, 1}, " READONLY a, b: INTEGER; c, d: INTEGER"},
      {"a group met again after another", {0, 1, 0}, " a: INTEGER; b: INTEGER; c: INTEGER"},
  };
  static constexpr std::string_view kNames[] = {"a", "b", "c", "d"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventFile file;
    // Every case gets all three groups, used or not, so that the numbers in groupOfArg are valid
    // indexes into file.groups.
    for (ArgMode mode : groupModes) {
      file.groups.push_back({mode, file.Keep("INTEGER"), file.Keep("Fmt.Int")});
    }
    for (std::size_t i = 0; i < c.groupOfArg.size(); ++i) {
      file.args.push_back({file.Keep(kNames[i]), c.groupOfArg[i], 1});
    }
    auto count = static_cast<std::uint32_t>(file.args.size());
    // The only event takes all the arguments. The fields not named here keep their default values.
    file.events.push_back(Event{
        .name = file.Keep("E"), .style = EventStyle::OutputEvent, .line = 1, .argCount = count});
    Expansion expansion = Expand(file, "#{\n#(_ARGSTR_)\n#}\n");
    EXPECT_EQ(expansion.result, Result::Done);
    EXPECT_EQ(expansion.text, std::string(c.expected) + "\n");
  }
}

// Shared by the edge cases and the import collection cases. The template is an owned string
// because some are put together by Lines; the other texts are views and need storage that outlives
// the table, which literals have.
struct DoneCase {
  std::string_view name;
  std::string_view events;
  std::string templateText;
  std::string_view expected;
  std::optional<std::string_view> viewName = std::nullopt;
};

// A loop that makes no pass has its body skipped unchecked, so nesting that would be a fault
// elsewhere is passed over in silence there. A loop left open at the end of the template is no
// fault either: it makes its first pass and the expansion ends, which gives "A\n" for the events
// A, B and C.
TEST(TemplateEdgeCases, ExpandWithoutComplaint) {
  // In "last argument kept after '#|'", the "#|" on the last argument y leaves the argument loop
  // but keeps y current, so A writes "[y]". B has no arguments and skips the loop, so y is still
  // there and "[y]" comes again. C moves on to z, which lasts even past the event loop: "after z".
  // A loop that ends at "#}" keeps no argument, as the bad templates below show.
  const DoneCase cases[] = {
      {"no directive at all", kAbcEvents, "plain\r\ntext $ and ! kept\n\n",
       "plain\r\ntext $ and ! kept\n\n"},
      {"a '#' that starts no marker", kAbcEvents, "#{\n##(_EVENT_)\n#}\n", "#A\n#B\n#C\n"},
      {"a lone '#' and a marker cut short", kAbcEvents, "a # b #(_ALGNAME_", "a # b #(_ALGNAME_"},
      // A placeholder is the text up to the first ")": near misses, markers
      // that begin others, and a marker right after a "#(" that begins none.
      {"placeholders only whole", kAbcEvents,
       "#(_ALGNAME)#(_ALGNAME__)#(_ALGNAMES_)#(_ALGNAME_))#(#(_ALGNAME_)#(_ALG(NAME_)\n"
       "#{\n#(_EVENT_)#(_EVENTSTYLE_)#(_EVENT_STYLE_)\n#{\n#(_ARGNAME_)#(_ARGNAMES_)\n#}\n#}\n",
       "#(_ALGNAME)#(_ALGNAME__)#(_ALGNAMES_)Sort)#(Sort#(_ALG(NAME_)\n"
       "AOutputEvent#(_EVENT_STYLE_)\nxx, y\nyx, y\nBUpdateEvent#(_EVENT_STYLE_)\n"
       "COutputEvent#(_EVENT_STYLE_)\nzz\n"},
      {"openers that begin others", kAbcEvents, "#{_OUTPUTS\n#(_EVENT_)\n#}\n#{_\n#}\n", "A\nC\n"},
      {"line directives after blanks", kAbcEvents, " #{\n\t#}\n #|\n#{_UPDATE\n #}\n#}\n",
       " #{\n\t#}\n #|\n #}\n"},
      {"text after a line directive", kAbcEvents,
       "#{ all events\n#(_EVENT_)\n#} end of loop\nend\n", "A\nB\nC\nend\n"},
      {"lower-case markers", kAbcEvents, "#(_event_)\n#{_output\n#(_EVENT_)\n#}\n",
       "#(_event_)\nA\nB\nC\n"},
      {"last line a directive without LF", kAbcEvents, "#{\n#(_EVENT_)\n#}", "A\nB\nC\n"},
      {"filter without a match, bad constructs inside", kAbcEvents,
       Lines({"#{_FEEDBACK", "#(_EVENT_)", "#{", "#(_ARGNAME_)", "#{_OUTPUT", "#}", "#}", "#}",
              "after"}),
       "after\n"},
      {"top-level loop over no events", "",
       Lines({"#{", "#(_EVENT_)", "#{_OUTPUT", "#(_ARGNAME_)", "#}", "#}", "after"}), "after\n"},
      {"argument loop over no arguments, an opener inside", kAbcEvents,
       Lines({"#{_UPDATE", "[", "#{", "#(_ARGNAME_)", "#{", "#}", "#}", "]", "#}"}), "[\n]\n"},
      {"separator only between arguments", kAbcEvents,
       Lines({"#{", "#(_EVENT_)(", "#{", "#(_ARGNAME_)", "#|", ",", "#}", ")", "#}"}),
       "A(\nx\n,\ny\n)\nB(\n)\nC(\nz\n)\n"},
      {"last argument kept after '#|'", kAbcEvents,
       Lines({"#{", "#{", "#|", "#}", "[#(_ARGNAME_)]", "#}", "after #(_ARGNAME_)"}),
       "[y]\n[y]\n[z]\nafter z\n"},
      {"'#|' outside an argument loop skips past the next '#}'", kAbcEvents,
       Lines({"#{", "#(_EVENT_)", "#|", "skipped", "#}", "after", "#}"}),
       "A\nafter\nB\nafter\nC\nafter\n"},
      {"'#|' at the top level passes a whole loop to the next unmatched '#}'", kAbcEvents,
       Lines({"a", "#|", "b", "#{", "#(_EVENT_)", "#}", "c", "#}", "d"}), "a\nd\n"},
      {"a skipped argument loop passes a separator and a nested loop", kAbcEvents,
       Lines({"#{_UPDATE", "#(_EVENT_)[", "#{", "#|", "#{", "#}", "x", "#}", "]", "#}"}),
       "B[\n]\n"},
      {"'#|' on each last argument, the event loop going on", kAbcEvents,
       Lines({"#{", "#{", "#(_ARGNAME_)", "#|", "-", "#}", ";", "#}"}), "x\n-\ny\n;\n;\nz\n;\n"},
      {"unclosed event loop", kAbcEvents, "#{\n#(_EVENT_)\n", "A\n"},
      {"unclosed argument loop", kAbcEvents, "#{\n#{\n#(_ARGNAME_)\n", "x\n"},
      {"CR LF line ends", kAbcEvents, "#{\r\n#(_EVENT_)\r\n#}\r\nend\r\n",
       "A\r\nB\r\nC\r\nend\r\n"},
      {"back-to-back placeholders", kAbcEvents, "#(_ALGNAME_)#(_VIEWNAME_)View", "SortTreeView",
       "Tree"},
      {"no ALGDATA section", kAbcEvents, "[#(_ALGDATA_)]", "[]"},
      {"empty ALGDATA section", "ALGDATA", "[#(_ALGDATA_)]", "[]"},
      {"no view name", kAbcEvents, "[#(_VIEWNAME_)]", "[]"},
  };
  for (const DoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion expansion = Expand(Parsed(c.events), c.templateText, c.viewName);
    EXPECT_EQ(expansion.result, Result::Done);
    EXPECT_EQ(expansion.text, c.expected);
  }
}

// Describes a template that must fail: writtenBefore is the output still expected, line is the
// template line of the offending directive, counted from 1, and reason is compared word for word.
struct BadCase {
  std::string name;
  std::string templateText;
  std::string_view writtenBefore;
  std::size_t line;
  std::string reason;
};

// The cases count on the events of kAbcEvents: the first pass is for A with x and y, so the
// expected text before a fault names these. They are built at run time because the placeholder
// cases come from loops over the spellings.
std::vector<BadCase> BadTemplates() {
  const std::string inEventLoop = ": only \"#{\", an argument loop, may stand in an event loop";
  const std::string tooDeep = ": loops nest two levels at most";
  // The reason names the line where the enclosing loop was opened, while the fault's own line is
  // that of the inner opener: 2 and 4 in the first case. In the case with a name being collected,
  // the blank in "Re ct" is dropped, and the finished name Fmt is lost because no "!" ever wrote
  // it.
  std::vector<BadCase> cases = {
      {"'#{_OUTPUT' in an event loop", "x\n#{\n#(_EVENT_)\n#{_OUTPUT\n#}\n#}\n", "x\nA\n", 4,
       "\"#{_OUTPUT\" inside the event loop of line 2" + inEventLoop},
      {"'#{_UPDATE' in an event loop", "#{_OUTPUT\n#{_UPDATE\n#}\n#}\n", "", 2,
       "\"#{_UPDATE\" inside the event loop of line 1" + inEventLoop},
      {"'#{_FEEDBACK' in an argument loop", "#{\n#{\n#(_ARGNAME_)\n#{_FEEDBACK\n#}\n#}\n#}\n",
       "x\n", 4, "\"#{_FEEDBACK\" inside the argument loop of line 2" + tooDeep},
      {"'#{' in an argument loop", "#{\n#{\n#(_ARGNAME_)\n#{\n#}\n#}\n#}\n", "x\n", 4,
       "\"#{\" inside the argument loop of line 2" + tooDeep},
      {"'#}' with no loop", "before\n#}\n", "before\n", 2, "\"#}\" with no loop open"},
      {"'#}' after the loop closed", "#{\n#}\n#}\n", "", 3, "\"#}\" with no loop open"},
      // The unfinished name is written as text, as at the end of a template.
      {"a fault while a name is collected", "x\n$Fmt\n$Re ct#(_EVENT_)", "x\nRect", 3,
       "\"#(_EVENT_)\" outside an event loop"},
  };
  // Each placeholder that needs an event is tried with no loop at all and again after a closed
  // one, which shows that the current event does not outlive its loop. The text earlier on the
  // same line, "pre ", must still be written.
  for (std::string_view placeholder :
       {"#(_EVENT_)", "#(_EVENTSTYLE_)", "#(_EVENTPRIO_)", "#(_ARGSTR_)", "#(_NONULL_ARGSTR_)",
        "#(_SEMI_ARGSTR_)", "#(_ARGSTR_SEMI_)", "#(_ARGTYPES_)", "#(_COMMA_ARGTYPES_)",
        "#(_SPACED_ARGTYPES_)", "#(_ARGNAMES_)", "#(_COMMA_ARGNAMES_)"}) {
    std::string p(placeholder);
    std::string reason = "\"" + p + "\" outside an event loop";
    cases.push_back({p + " with no event", "pre " + p + " post", "pre ", 1, reason});
    cases.push_back({p + " after the event loop", "#{\n#}\npre " + p, "pre ", 3, reason});
  }
  for (std::string_view placeholder :
       {"#(_ARGNAME_)", "#(_ARGTYPE_)", "#(_ARGFMT_)", "#(_ARGMODE_)"}) {
    std::string p(placeholder);
    std::string reason = "\"" + p + "\" outside an argument loop";
    cases.push_back({p + " at top level", "pre " + p, "pre ", 1, reason});
    cases.push_back({p + " in an event loop", "#{\n#(_EVENT_) " + p + "\n#}\n", "A ", 2, reason});
    cases.push_back({p + " after an argument loop ended by '#}'",
                     "#{\n#{\n#(_ARGNAME_)\n#}\n" + p + "\n#}\n", "x\ny\n", 5, reason});
  }
  return cases;
}

TEST(TemplateBadTemplate, StopsWithTheTextGeneratedBeforeAndSaysWhereAndWhy) {
  EventFile file = Parsed(kAbcEvents);
  for (const BadCase& c : BadTemplates()) {
    SCOPED_TRACE(c.name);
    Expansion expansion = Expand(file, c.templateText);
    EXPECT_EQ(expansion.result, Result::BadTemplate);
    EXPECT_EQ(expansion.text, c.writtenBefore);
    EXPECT_EQ(expansion.fault.line, c.line);
    EXPECT_EQ(expansion.fault.reason, c.reason);
  }
}

TEST(TemplateWriter, ImportCollection) {
  // A collection starts only at a "$" right after a line feed, not at the start of the output, so
  // many templates open with an empty line. With imports Fmt and Rect, "x #(_IMPORTS_)" yields "x
  // $Fmt" as plain text, since that "$" is in mid-line; the line feed after it lets "$Rect" start
  // a collection, which "!" ends. A name still unfinished at "!" is dropped, but one unfinished at
  // the end of the template is written as text.
  const DoneCase cases[] = {
      {"'$' as the very first character", "", "$Fmt\n!", "$Fmt\n!"},
      {"'$' in mid-line", "", "a$b\n", "a$b\n"},
      {"'$' lines from the ALGDATA text", "ALGDATA\n$Fmt\n$Rect\n\n", "x\n#(_ALGDATA_)!\n",
       "x\n<*NOWARN*> IMPORT Fmt, Rect;\n"},
      {"'$' lines from the algorithm name", "IMPORT Rect;",
       "\n$#(_ALGNAME_)AlgClass\n#(_IMPORTS_)\n", "\n<*NOWARN*> IMPORT SortAlgClass, Rect;\n"},
      {"'$' inside a name", "", "\n$A$B\n!\n", "\n<*NOWARN*> IMPORT AB;\n"},
      {"blanks and CR inside a name", "", "\n$ Text Port\r\n!\n",
       "\n<*NOWARN*> IMPORT TextPort;\n"},
      {"a tab is part of a name", "", "\n$A\tB\n!", "\n<*NOWARN*> IMPORT A\tB;"},
      {"a plain line while collecting", "", "\n$Fmt\nRect Utils\n!\n",
       "\n<*NOWARN*> IMPORT Fmt, RectUtils;\n"},
      {"duplicates counted once", "IMPORT Fmt;", "\n$Fmt\n\n$Fmt\n#(_IMPORTS_)\n",
       "\n<*NOWARN*> IMPORT Fmt;\n"},
      {"'!' while copying", "", "a\n#(_IMPORTS_)\n!\n", "a\n!\n!\n"},
      {"#(_IMPORTS_) in mid-line", "IMPORT Fmt, Rect;", "x #(_IMPORTS_)\n",
       "x $Fmt\n<*NOWARN*> IMPORT Rect;\n"},
      {"'!' before the LF of a name", "", "\n$Rect\n$Fmt!\n", "\n<*NOWARN*> IMPORT Rect;\n"},
      {"an empty set writes nothing", "", "\n$\n!x\n", "\nx\n"},
      {"'$' right after an empty set", "", "\n$!$Fmt\n!\n", "\n<*NOWARN*> IMPORT Fmt;\n"},
      {"each collection starts empty", "", "\n$A\n!\n$B\n!\n",
       "\n<*NOWARN*> IMPORT A;\n<*NOWARN*> IMPORT B;\n"},
      {"template ends while collecting", "", "\n$Fmt\n$Rect\n$Unfin ished", "\nUnfinished"},
  };
  for (const DoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion expansion = Expand(Parsed(c.events), c.templateText);
    EXPECT_EQ(expansion.result, Result::Done);
    EXPECT_EQ(expansion.text, c.expected);
  }
}

// A collection of the given names, one "$" line each, ended by "!".
std::string Collection(const std::vector<std::string>& names) {
  // The leading line feed is needed: without it the first "$" would not stand at a line start and
  // would be copied as text.
  std::string text = "\n";
  for (const std::string& name : names) text += "$" + name + "\n";
  return text + "!";
}

// The names of the IMPORT statements of text, in their order, a list for
// each run of statements that one "!" wrote.
std::vector<std::vector<std::string>> ImportedNames(std::string_view text) {
  constexpr std::string_view kStatement = "<*NOWARN*> IMPORT ";
  std::vector<std::vector<std::string>> lists;
  std::size_t end = 0;
  for (std::size_t at = text.find(kStatement); at != std::string_view::npos;
       at = text.find(kStatement, end)) {
    // Statements of one collection are separated by ";\n", so the next begins two characters after
    // the last semicolon. The test for an empty list comes first because end is still 0 then, and
    // a first statement at position 2 would otherwise reach for a list that does not exist.
    if (lists.empty() || at != end + 2) lists.emplace_back();  // not just after ";\n"
    at += kStatement.size();
    end = text.find(';', at);
    // The search for a comma may run past this statement or find nothing. Both give a position not
    // below end, npos being the largest value, and stop the loop; the name left over is the last
    // one, up to the semicolon.
    for (std::size_t comma; (comma = text.find(", ", at)) < end; at = comma + 2) {
      lists.back().emplace_back(text.substr(at, comma - at));
    }
    lists.back().emplace_back(text.substr(at, end - at));
  }
  return lists;
}

// Enough names that the set grows many times over, among them names that
// begin others, each arriving again later: each is imported once, where it
// first arrived, and the next collection starts empty.
TEST(TemplateWriter, ManyNamesEachOnceWhereTheyFirstArrived) {
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) names.push_back("N" + std::to_string(i));
  std::vector<std::string> again = names;
  // The fixed seed makes runs repeatable. The expected result does not depend on the order the
  // shuffle gives, since these names have all arrived once already.
  std::shuffle(again.begin(), again.end(), std::mt19937(7));
  std::vector<std::string> arrivals = names;
  arrivals.insert(arrivals.end(), again.begin(), again.end());
  arrivals.insert(arrivals.end(), names.begin(), names.end());
  // The "x" is needed by ImportedNames: with only a line feed between the two collections, the
  // second would start at the place where a continued statement is expected and both would end up
  // in one list. N7 in both collections shows that the set was emptied in between.
  Expansion expansion =
      Expand(EventFile{}, Collection(arrivals) + "x" + Collection({"N7", "Z", "N7"}));
  EXPECT_EQ(expansion.result, Result::Done);
  std::vector<std::vector<std::string>> lists = ImportedNames(expansion.text);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0], names);
  EXPECT_EQ(lists[1], (std::vector<std::string>{"N7", "Z"}));
}

TEST(TemplateImportWrapping, SixNamesMadeTwoStatements) {
  EventFile file = Parsed("IMPORT Selection, Transcript, Geometry;\n");
  // The template's names come before those of the file, as #(_IMPORTS_) adds its own last. With
  // the 18 characters of the statement's start, the first three names end at column 50 and
  // Selection takes the line to 61. Transcript would need 71, over the limit of 64, and so opens
  // the second statement.
  Expansion expansion = Expand(file, "\n$TextPort\n$TextEditor\n$Formatting\n#(_IMPORTS_)\nEND\n");
  EXPECT_EQ(expansion.text,
            "\n<*NOWARN*> IMPORT TextPort, TextEditor, Formatting, Selection;\n"
            "<*NOWARN*> IMPORT Transcript, Geometry;\nEND\n");
}

TEST(TemplateImportWrapping, WidthBoundary) {
  const std::string to62(44, 'N');  // "<*NOWARN*> IMPORT " and this end at column 62
  const std::string longName(100, 'L');
  struct Case {
    std::string_view name;
    std::vector<std::string> names;
    std::string expected;
  };
  // The width test leaves out the ", ": at column 62 a name of two characters gives 64 and joins,
  // though the line then ends at 66, while one of three gives 65 and does not. From 66 on no name
  // fits. A name that opens a statement is not tested at all, so one of 100 characters is written
  // whole.
  const Case cases[] = {
      {"two characters join at 62", {to62, "AB"}, "<*NOWARN*> IMPORT " + to62 + ", AB;"},
      {"three characters start a statement at 62",
       {to62, "ABC"},
       "<*NOWARN*> IMPORT " + to62 + ";\n<*NOWARN*> IMPORT ABC;"},
      {"nothing joins a line of 66",
       {to62, "AB", "C"},
       "<*NOWARN*> IMPORT " + to62 + ", AB;\n<*NOWARN*> IMPORT C;"},
      {"a long name opens its own statement",
       {"A", longName, "B"},
       "<*NOWARN*> IMPORT A;\n<*NOWARN*> IMPORT " + longName + ";\n<*NOWARN*> IMPORT B;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion expansion = Expand(EventFile{}, Collection(c.names));
    EXPECT_EQ(expansion.text, "\n" + c.expected);
  }
}

TEST(TemplateImportWrapping, NameLengthLimit) {
  const std::string longest(1024, 'x');
  Expansion accepted = Expand(EventFile{}, "pre" + Collection({longest}));
  EXPECT_EQ(accepted.result, Result::Done);
  EXPECT_EQ(accepted.text, "pre\n<*NOWARN*> IMPORT " + longest + ";");

  // One character past the limit stops the expansion. The text before the collection is still
  // written, but nothing of the long name, unlike a name cut off by a bad template or by the
  // template's end.
  Expansion tooLong = Expand(EventFile{}, "pre" + Collection({longest + "y"}));
  EXPECT_EQ(tooLong.result, Result::ImportNameTooLong);
  EXPECT_EQ(tooLong.text, "pre\n");
}

// The line is that of the character past the limit: in template text, in the
// text of a placeholder, or a "#" that begins no directive.
TEST(TemplateImportWrapping, TheNameTooLongIsLocated) {
  const std::string longest(1024, 'x');
  struct Case {
    std::string name;
    std::string events;
    std::string templateText;
    std::size_t line;
  };
  // For the placeholder cases the line is where the placeholder stands in the template, not a line
  // within the text it writes. With 1,024 characters collected, the "S" of "Sort" is already one
  // too many.
  const Case cases[] = {
      {"in the template", "", "a\nb\n$Fmt\n$" + longest + "y\n!\n", 4},
      {"spread over a placeholder", "", "a\n$" + longest + "#(_ALGNAME_)\n!\n", 2},
      {"from the ALGDATA text", "ALGDATA\n$" + longest + "y\n\n", "a\nb\n\n#(_ALGDATA_)!\n", 4},
      {"a plain '#'", "", "a\n$" + longest + "#\n!\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion expansion = Expand(Parsed(c.events), c.templateText);
    EXPECT_EQ(expansion.result, Result::ImportNameTooLong);
    EXPECT_EQ(expansion.fault.line, c.line);
    // The count is the same for every case because collecting stops at the first character past
    // the limit: "Sort" would have made 1,028, yet 1,025 is reported.
    EXPECT_EQ(expansion.fault.reason, "1,025 characters, the limit is 1,024");
  }
}

// Each generated line maps to the template line of its line feed; lines that
// a placeholder writes, the IMPORT statements included, to the placeholder's.
TEST(TemplateLineOrigins, NameTheTemplateLineOfEachGeneratedLine) {
  struct Case {
    std::string name;
    // An owned string, so the entry that uses kAbcEvents passes its data(). That works because the
    // view covers a whole literal and a null follows it.
    std::string events;
    std::string templateText;
    Template::LineOrigins origins;
  };
  const Case cases[] = {
      {"plain lines, the last without a line feed", "", "a\nb\nc", {1, 2, 3}},
      {"loops repeat their lines",
       kAbcEvents.data(),
       Lines({"head", "#{", "#(_EVENT_)", "#{", "  #(_ARGNAME_)", "#|", "  ,", "#}", "#}", "end"}),
       {1, 3, 5, 7, 5, 3, 3, 5, 10, 10}},
      {"a placeholder's own lines",
       "ALGDATA\n  n: INTEGER;\n  m: INTEGER;\n\n",
       Lines({"top", "#(_ALGDATA_)end"}),
       {1, 2, 2, 2, 2, 2}},
      {"import statements",
       "IMPORT A, B;",
       Lines({"top", "$" + std::string(60, 'L'), "#(_IMPORTS_)", "x"}),
       {1, 3, 3, 4, 4}},
      {"statements that text ends come from the last \"#\" before, directive or not",
       "",
       Lines({"top", "#(_ALGNAME_)", "$" + std::string(60, 'L'), "$B", "# !", "x"}),
       {1, 2, 5, 5, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWriter out;
    Template::LineOrigins origins;
    ASSERT_EQ(Template::Generate(Parsed(c.events), "Sort", std::nullopt, c.templateText, out,
                                 nullptr, &origins),
              Result::Done);
    std::string text = out.Text();
    // There is one entry more than there are line feeds, as the text after the last one counts as
    // a line even when it is empty.
    EXPECT_EQ(origins.size(), std::count(text.begin(), text.end(), '\n') + 1u) << text;
    EXPECT_EQ(origins, c.origins) << text;
  }
}

// A line belongs to the pass that wrote its line feed: the lines of an
// argument loop to its event, a filtered loop's to the events it visits.
TEST(TemplateLineEvents, NameTheEventWhosePassWroteEachLine) {
  constexpr std::uint32_t kNone = Template::kNoEvent;
  struct Case {
    std::string name;
    std::string templateText;
    Template::LineEvents events;
  };
  // The numbers are positions among all the events of the file, not among those a filter lets
  // through: the single pass of the "#{_UPDATE" loop has 1, for B, and the output loops have 0 and
  // 2. The final entry is the empty line after the last line feed, which no pass wrote.
  const Case cases[] = {
      {"no loop", "a\nb", {kNone, kNone}},
      {"every event, its arguments included",
       Lines({"head", "#{", "#(_EVENT_)", "#{", "  #(_ARGNAME_)", "#}", "#}", "end"}),
       {kNone, 0, 0, 0, 1, 2, 2, kNone, kNone}},
      {"the update events", Lines({"#{_UPDATE", "u #(_EVENT_)", "#}"}), {1, kNone}},
      {"the output events, two lines a pass",
       Lines({"#{_OUTPUT", "PROCEDURE #(_EVENT_) (#(_ARGSTR_)) =", "END #(_EVENT_);", "#}"}),
       {0, 0, 2, 2, kNone}},
      {"separators between arguments",
       Lines({"#{_OUTPUT", "#{", "#(_ARGNAME_)", "#|", ",", "#}", "#}"}),
       {0, 0, 0, 2, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWriter out;
    Template::LineOrigins origins;
    Template::LineEvents events;
    ASSERT_EQ(Template::Generate(Parsed(kAbcEvents), "Sort", std::nullopt, c.templateText, out,
                                 nullptr, origins, events),
              Result::Done);
    // Both lists run in step, so that one index finds the template line and the event of the same
    // generated line.
    EXPECT_EQ(events.size(), origins.size());
    EXPECT_EQ(events, c.events) << out.Text();
  }
}

TEST(TemplateOutputPieces, FullPiecesUntilTheLast) {
  // Longer than one write on its own, so a single stretch of text has to be split. The many short
  // names and argument strings after it then have to be split where a buffer fills up in the
  // middle of one.
  const std::string dots(Template::kMaxWrite + 5000, '.');
  std::string events;
  std::string expected = dots + "\n";
  // Goes on until the expected text is at least four full writes long, which guarantees the more
  // than three pieces asserted below.
  for (int i = 0; expected.size() < 4 * Template::kMaxWrite; ++i) {
    std::string name = "Ev" + std::to_string(i);
    events += "OUTPUT " + name + "(a, b: INTEGER);\n";
    expected += name + " a, b: INTEGER;\n";
  }
  Expansion expansion = Expand(Parsed(events), dots + "\n#{\n#(_EVENT_)#(_ARGSTR_);\n#}\n");
  EXPECT_EQ(expansion.result, Result::Done);
  EXPECT_EQ(expansion.text, expected);
  ASSERT_GT(expansion.pieces.size(), 3u);
  // The last piece is left out, since it holds whatever remained and may be short. Any other short
  // piece would mean that the buffer was written out too early.
  for (std::size_t i = 0; i + 1 < expansion.pieces.size(); ++i) {
    EXPECT_EQ(expansion.pieces[i].size(), Template::kMaxWrite) << "piece " << i;
  }
}

TEST(TemplateOutputPieces, CollectionWritesOutTheBufferFirst) {
  Expansion expansion =
      Expand(EventFile{}, std::string(Template::kMaxWrite + 476, 'a') + "\n$Fmt\n!");
  // The first "$" of a collection makes the writer pass on what it holds, here 476 letters and the
  // line feed, although the buffer is far from full. The statement then arrives as a piece of its
  // own at the end.
  std::vector<std::string> expected = {std::string(Template::kMaxWrite, 'a'),
                                       std::string(476, 'a') + "\n", "<*NOWARN*> IMPORT Fmt;"};
  EXPECT_EQ(expansion.pieces, expected);
}

TEST(TemplateWriteFaults, ReportedAsTheirResult) {
  struct Case {
    std::string_view name;
    std::string templateText;
    std::size_t faultAt;
    IoStatus status;
    Result result;
    std::string written;
  };
  constexpr std::size_t kFull = Template::kMaxWrite;
  const std::string text(2 * kFull + 952, 'a');
  // With a full buffer the first write passes and the second would go beyond faultAt, so exactly
  // kFull letters remain. Faulting at 0 hits the write made when the collection starts. Faulting
  // at 4 lets "abc\n" through and hits the statement at the final flush. Failed and Interrupted
  // must each come back as their own result.
  const Case cases[] = {
      {"failure with a full buffer", text, kFull + 476, IoStatus::Failed, Result::WriteFailed,
       std::string(kFull, 'a')},
      {"interruption with a full buffer", text, kFull + 476, IoStatus::Interrupted,
       Result::WriteInterrupted, std::string(kFull, 'a')},
      {"failure as a collection starts", "abc\n$Fmt\n!", 0, IoStatus::Failed, Result::WriteFailed,
       ""},
      {"interruption at the final flush", "abc\n$Fmt\n!", 4, IoStatus::Interrupted,
       Result::WriteInterrupted, "abc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWriter out;
    out.faultAt = c.faultAt;
    out.faultStatus = c.status;
    EXPECT_EQ(Template::Generate(EventFile{}, "Sort", std::nullopt, c.templateText, out), c.result);
    EXPECT_EQ(out.Text(), c.written);
  }
}

// The writer as described, one character at a time: copying until a "$" at a
// line start, then collecting names (first arrival order) until "!".
std::string ReferenceImportStatements(const std::vector<std::string>& names) {
  std::string text;
  std::size_t column = 0;  // 0 while no statement line is open
  for (const std::string& name : names) {
    // The two characters of the ", " are not counted, as in the width cases above. An open
    // statement is closed here, and the name then starts the next one.
    if (column > 0 && column + name.size() > 64) {
      text += ";\n";
      column = 0;
    }
    if (column > 0) {
      text += ", ";
      column += 2;
    } else {
      text += "<*NOWARN*> IMPORT ";
      // The length of "<*NOWARN*> IMPORT ", which the line just above has written.
      column = 18;
    }
    text += name;
    column += name.size();
  }
  // With no names nothing is written, not even a semicolon. No line feed follows the last
  // statement; that is left to the text after the "!".
  if (column > 0) text += ";";
  return text;
}

std::string ReferenceWriter(std::string_view generated) {
  std::string out;
  // Starts false, so a "$" as the very first character is copied as text.
  bool atLineStart = false;
  bool collecting = false;
  std::string name;
  std::vector<std::string> names;
  auto copy = [&](char c) {
    out += c;
    atLineStart = c == '\n';
  };
  for (char c : generated) {
    if (!collecting) {
      if (atLineStart && c == '$') {
        collecting = true;
      } else {
        copy(c);
      }
      continue;
    }
    if (c == '\n') {
      // A linear search is enough for a model and keeps the names in order of arrival, which a
      // sorted set would lose. An empty name, from a line with nothing but "$" or blanks, is not
      // added.
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
      }
      name.clear();
    } else if (c == '!') {
      // The statements go through copy, so atLineStart is false after their semicolon. An empty
      // set copies nothing and leaves it true from before the "$", which lets a "$" right after
      // the "!" start another collection.
      for (char s : ReferenceImportStatements(names)) copy(s);
      collecting = false;
      name.clear();
      names.clear();
    } else if (c != '$' && c != '\r' && c != ' ') {
      name += c;
    }
  }
  // When the text ends during a collection, the unfinished name is written as plain text and the
  // finished ones are lost.
  return collecting ? out + name : out;
}

TEST(TemplateFastPath, SameBytesAsCharacterByCharacter) {
  // The characters with a meaning for the writer, two ordinary letters and a placeholder, whose
  // text reaches the writer by another way than template text does. No other piece holds a "#", so
  // pieces side by side cannot form a directive by accident.
  constexpr std::string_view kPieces[] = {"$", "!", "\n", "\r", " ", "a", "Q", "#(_ALGNAME_)"};
  // One plain name, one whose "$" may start a collection when it lands at a line start, and one
  // whose "!" can end a collection in mid-name.
  constexpr std::string_view kAlgNames[] = {"Sort", "$Sort", "a!b"};
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 1500);
  for (int round = 0; round < 300; ++round) {
    std::string_view algName = kAlgNames[round % std::size(kAlgNames)];
    std::string templateText;
    std::string generated;
    int sinceLineFeed = 0;
    // The model knows no length limit, so names must stay below 1,024 characters. At most 100
    // pieces come between line feeds, and none adds more than five characters, which makes 500 at
    // most.
    for (int n = length(random); n > 0; --n) {
      // A line feed now and then keeps every name far below the length limit.
      std::string_view piece = ++sinceLineFeed > 100 ? "\n" : kPieces[pick(random)];
      if (piece == "\n") sinceLineFeed = 0;
      templateText += piece;
      // The model gets the text with the algorithm name already filled in, as it knows only the
      // writer's rules and nothing of placeholders.
      generated += piece == "#(_ALGNAME_)" ? algName : piece;
    }
    SCOPED_TRACE(templateText);
    Expansion expansion = Expand(EventFile{}, templateText, std::nullopt, algName);
    // Stops at the first round that differs instead of reporting up to 300; the trace then shows
    // the template that caused it.
    ASSERT_EQ(expansion.result, Result::Done);
    ASSERT_EQ(expansion.text, ReferenceWriter(generated));
  }
}

}  // namespace
}  // namespace tessel
