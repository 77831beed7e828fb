#include "EventFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CpuSeconds.h"
#include "FakeFileLayer.h"
#include "ScratchDir.h"
#include "ShownDiagnostics.h"

namespace tessel {
namespace {

// A record holding something in every field, so a test sees whether Parse clears it.
EventFile JunkFilled() {
  EventFile file;
  file.imports = {{"Junk", 1}};
  file.algData = {{"junk", 1}};
  file.groups = {{ArgMode::Readonly, file.Keep("Junk"), file.Keep("Junk")}};
  file.args = {{file.Keep("junk"), 0, 1}};
  file.events = {{file.Keep("Junk"), '9', EventStyle::FeedbackEvent, false, 1, 0, 1}};
  file.ignoredTail = {{1, 1}};
  file.endedAtNul = true;
  return file;
}

// Can be moved but not copied, since EventFile declares only move operations. That suits the
// record, whose texts are views into bytes that it owns.
struct Outcome {
  std::optional<std::string> error;
  EventFile file;
};

Outcome ParseText(std::string text) {
  std::unique_ptr<Reader> reader = MemoryReader(std::move(text));
  Outcome outcome{std::nullopt, JunkFilled()};
  outcome.error = Shown(EventFile::Parse(*reader, outcome.file));
  return outcome;
}

// Parse begins its messages with "line ", so the fallback can equal none of them, and an input
// that parses by mistake shows up as a plain mismatch.
std::string ErrorOf(std::string text) {
  return ParseText(std::move(text)).error.value_or("<parsed without error>");
}

// One line per part of the record: imports, ALGDATA text, then one per event.
std::string Describe(const EventFile& file) {
  std::vector<std::string> lines;
  if (!file.imports.empty()) {
    std::string line = "IMPORT";
    for (const EventFile::Import& import : file.imports) line += " " + std::string(import.name);
    lines.push_back(line);
  }
  if (file.algData) lines.push_back("ALGDATA<" + std::string(file.algData->text) + ">");
  for (const EventFile::Event& event : file.events) {
    std::string line = std::string(StyleName(event.style)) + "[" + event.priority + "] " +
                       std::string(file.View(event.name)) + "(";
    std::span<const EventFile::EventArg> args = file.ArgsOf(event);
    for (std::size_t i = 0; i < args.size(); ++i) {
      const EventFile::ArgGroup& group = file.GroupOf(args[i]);
      if (i > 0) line += "; ";
      if (group.mode == ArgMode::Readonly) line += "READONLY ";
      line += std::string(file.View(args[i].name)) + ": " + std::string(file.View(group.type)) +
              " [" + std::string(file.View(group.printProc)) + "]";
    }
    lines.push_back(line + ")");
  }
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// A failure is returned as text too, so a table of descriptions reports the parser's message
// instead of describing the empty record.
std::string DescribeParsed(std::string text) {
  Outcome outcome = ParseText(std::move(text));
  if (outcome.error) return "error: " + *outcome.error;
  return Describe(outcome.file);
}

// One row of a table. Whether expected is an error message or a description depends on the helper
// that the test compares it with.
struct Case {
  std::string input;
  std::string expected;
};

void ExpectErrors(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace prints the input with its control characters escaped, which tells the rows apart
    // when one fails. The check is an EXPECT, so the remaining rows still run.
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(ErrorOf(c.input), c.expected);
  }
}

TEST(EventFileParse, CompleteExampleGivesExactModel) {
  Outcome outcome = ParseText(
      "(* events of a sorting algorithm *)\n"
      "IMPORT Point, Sort.Data;\n"
      "ALGDATA\n"
      "  n: INTEGER;\n"
      "\n"
      "OUTPUT [5] Swap (i, j: CARDINAL);\n"
      "PROCEDURE Mark (READONLY p: Point.T [Point.Format]; label: TEXT);\n"
      "UPDATE Reset;\n"
      "FEEDBACK Pick (x, y: REAL [ ]);\n");
  // Stops the test here on an error, since a failed parse leaves the record empty and the checks
  // below index into it.
  ASSERT_EQ(outcome.error, std::nullopt);
  // Three of the events have no bracketed priority and show the default "1". The empty brackets
  // after REAL give an empty print procedure, not the default ParloFmt.Real, which is looked up
  // only when there are no brackets.
  EXPECT_EQ(Describe(outcome.file),
            "IMPORT Point Sort.Data\n"
            "ALGDATA<  n: INTEGER;\n\n>\n"
            "OutputEvent[5] Swap(i: CARDINAL [Fmt.Int]; j: CARDINAL [Fmt.Int])\n"
            "OutputEvent[1] Mark(READONLY p: Point.T [Point.Format]; label: TEXT "
            "[TextConv.Encode])\n"
            "UpdateEvent[1] Reset()\n"
            "FeedbackEvent[1] Pick(x: REAL []; y: REAL [])");
  ASSERT_EQ(outcome.file.events.size(), 4u);
  // Swap and Pick each declare two names in one group, so both arguments must carry the same
  // index. Mark has two separate groups and Reset has no arguments, so they are left out.
  for (std::size_t e : {0u, 3u}) {
    std::span<const EventFile::EventArg> args = outcome.file.ArgsOf(outcome.file.events[e]);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].group, args[1].group);
  }
}

TEST(EventFileParse, AcceptedInputs) {
  // The longest identifier accepted. The lexical error tests use 257 characters, one more, to
  // reach the refusal.
  const std::string longest(256, 'x');
  // Several rows pin down how lenient the grammar is. After a comma the name loops simply stop at
  // a token that is no identifier, so "A, B, ;" and "a, : INTEGER" pass. After a ";" the argument
  // loop returns on ")", so "a: INTEGER;)" passes too. Tightening either loop would refuse files
  // that are accepted now.
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n(* only (* nested *) comments *)\n(**)", ""},
      {"IMPORT ;", ""},
      {"IMPORT A, B, ;", "IMPORT A B"},
      {"IMPORT A; IMPORT A;", "IMPORT A A"},
      {"ALGDATA", "ALGDATA<>"},
      {"OUTPUT Foo;", "OutputEvent[1] Foo()"},
      {"OUTPUT Foo();", "OutputEvent[1] Foo()"},
      {"PROCEDURE Foo;", "OutputEvent[1] Foo()"},
      {"UPDATE Foo; FEEDBACK Bar;", "UpdateEvent[1] Foo()\nFeedbackEvent[1] Bar()"},
      {"OUTPUT [7] Foo;", "OutputEvent[7] Foo()"},
      {"OUTPUT [ 0 ] Foo;", "OutputEvent[0] Foo()"},
      {"OUTPUT(*a*)Foo(*b*)(*c*);", "OutputEvent[1] Foo()"},
      {"OUTPUT\tFoo\r;", "OutputEvent[1] Foo()"},
      {"OUTPUT Foo(a, : INTEGER);", "OutputEvent[1] Foo(a: INTEGER [Fmt.Int])"},
      {"OUTPUT Foo(a: INTEGER;);", "OutputEvent[1] Foo(a: INTEGER [Fmt.Int])"},
      {"OUTPUT Foo(a: Point [ ]);", "OutputEvent[1] Foo(a: Point [])"},
      {"OUTPUT Foo(a: INTEGER [Fmt.Pad]);", "OutputEvent[1] Foo(a: INTEGER [Fmt.Pad])"},
      {"OUTPUT Foo(VALUE a: INTEGER; READONLY b, c: T [P]; d: T [P]);",
       "OutputEvent[1] Foo(a: INTEGER [Fmt.Int]; READONLY b: T [P]; READONLY c: T [P]; d: T [P])"},
      {"OUTPUT F(a: BOOLEAN; b: REAL; c: LONGREAL; d: EXTENDED; e: Text.T; f: TEXT; g: CARDINAL);",
       "OutputEvent[1] F(a: BOOLEAN [ParloFmt.Bool]; b: REAL [ParloFmt.Real]; "
       "c: LONGREAL [Fmt.LongReal]; d: EXTENDED [Fmt.Extended]; e: Text.T [TextConv.Encode]; "
       "f: TEXT [TextConv.Encode]; g: CARDINAL [Fmt.Int])"},
      // Keywords are whole, case-sensitive words.
      {"OUTPUT output(OUTPUTS, Output, procedure: INTEGER);",
       "OutputEvent[1] output(OUTPUTS: INTEGER [Fmt.Int]; Output: INTEGER [Fmt.Int]; "
       "procedure: INTEGER [Fmt.Int])"},
      {"UPDATE Foo.Bar_2(R2: Text.T);", "UpdateEvent[1] Foo.Bar_2(R2: Text.T [TextConv.Encode])"},
      {"OUTPUT " + longest + ";", "OutputEvent[1] " + longest + "()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(DescribeParsed(c.input), c.expected);
  }
}

// The keywords that declare events are the four that the reader takes, in
// their case and whole; the other keywords declare none.
TEST(EventFileParse, EventKeywordsAreTheStylesAndProcedure) {
  struct KeywordCase {
    std::string_view word;
    bool declares;
  };
  for (KeywordCase c : std::initializer_list<KeywordCase>{{"OUTPUT", true},
                                                          {"PROCEDURE", true},
                                                          {"UPDATE", true},
                                                          {"FEEDBACK", true},
                                                          {"IMPORT", false},
                                                          {"ALGDATA", false},
                                                          {"VALUE", false},
                                                          {"READONLY", false},
                                                          {"Output", false},
                                                          {"OUTPUTS", false},
                                                          {"UPDAT", false},
                                                          {"", false}}) {
    EXPECT_EQ(IsEventKeyword(c.word), c.declares) << c.word;
  }
}

// A keyword is told from a name in every one of its characters: one letter
// changed anywhere makes a name, and the keyword itself is no name.
TEST(EventFileParse, KeywordsDifferFromNamesInEveryCharacter) {
  for (std::string keyword :
       {"IMPORT", "ALGDATA", "OUTPUT", "PROCEDURE", "UPDATE", "FEEDBACK", "VALUE", "READONLY"}) {
    SCOPED_TRACE(keyword);
    // PROCEDURE and OUTPUT lead to the same event style, but as tokens they keep their own
    // spellings, which the message quotes.
    EXPECT_EQ(ErrorOf("OUTPUT " + keyword + ";"),
              "line 1: syntax error, expected event name, but found " + keyword);
    // Starts at 1 to keep the first letter, by which the lexer picks the one keyword to compare
    // with. The changed word also has the keyword's length, so only the comparison of characters
    // can tell them apart.
    for (std::size_t i = 1; i < keyword.size(); ++i) {
      std::string name = keyword;
      // Setting bit 0x20 makes a capital small: "M" is 0x4D and becomes 0x6D, "m", so IMPORT turns
      // into "ImPORT".
      name[i] = static_cast<char>(name[i] | 0x20);
      EXPECT_EQ(DescribeParsed("OUTPUT " + name + ";"), "OutputEvent[1] " + name + "()");
    }
    // One letter more and one letter less, such as IMPORTS and IMPOR. These still select the
    // keyword by first letter and are turned down by their length.
    for (std::string name : {keyword + "S", keyword.substr(0, keyword.size() - 1)}) {
      EXPECT_EQ(DescribeParsed("OUTPUT " + name + ";"), "OutputEvent[1] " + name + "()");
    }
  }
}

// The message quotes the text of identifiers and digits, and gives just the printed name for other
// tokens. A digit is a token of one character, so "[12]" fails at the "2". The list of expected
// sections is shorter once an event or an ALGDATA section has been read, because IMPORT and
// ALGDATA can no longer follow.
TEST(EventFileParse, SyntaxErrors) {
  ExpectErrors({
      {"IMPORT A B;",
       "line 1: syntax error, expected ',' or ';' in IMPORT list, but found <identifier> = \"B\""},
      {"OUTPUT A; IMPORT B;",
       "line 1: syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found IMPORT"},
      {"foo",
       "line 1: syntax error, expected IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, "
       "but found <identifier> = \"foo\""},
      {"OUTPUT [12] Foo;", "line 1: syntax error, expected closing ']', but found <digit> = \"2\""},
      {"OUTPUT [] Foo;", "line 1: syntax error, expected event priority [0..9], but found ']'"},
      {"OUTPUT Foo(;);", "line 1: syntax error, expected argument name, but found ';'"},
      {"OUTPUT Foo(VALUE);", "line 1: syntax error, expected argument name, but found ')'"},
      {"OUTPUT Foo(a: Point);",
       "line 1: syntax error, expected print procedure for type Point, but found ')'"},
      {"OUTPUT Foo(a: integer);",
       "line 1: syntax error, expected print procedure for type integer, but found ')'"},
      {"OUTPUT Foo(a: REF INTEGER);",
       "line 1: syntax error, expected print procedure for type REF, but found <identifier> = "
       "\"INTEGER\""},
      {"OUTPUT Foo\n", "line 2: syntax error, expected ';', but found <EOF>"},
      // The remaining expected texts, and keywords where a name is wanted.
      {"OUTPUT [3];", "line 1: syntax error, expected event name, but found ';'"},
      {"OUTPUT PROCEDURE;", "line 1: syntax error, expected event name, but found PROCEDURE"},
      {"OUTPUT [2D] Foo;",
       "line 1: syntax error, expected closing ']', but found <identifier> = \"D\""},
      {"OUTPUT Foo(a b: T);",
       "line 1: syntax error, expected ':' type name, but found <identifier> = \"b\""},
      {"OUTPUT Foo(a: ;);", "line 1: syntax error, expected type name, but found ';'"},
      {"OUTPUT Foo(a: VALUE);", "line 1: syntax error, expected type name, but found VALUE"},
      {"OUTPUT Foo(a: T [P Q]);",
       "line 1: syntax error, expected closing ']', but found <identifier> = \"Q\""},
      {"OUTPUT Foo(a: INTEGER,);", "line 1: syntax error, expected ';' or ')', but found ','"},
      {"OUTPUT Foo(a: INTEGER) X;",
       "line 1: syntax error, expected ';', but found <identifier> = \"X\""},
      {"OUTPUT Foo(VALUE READONLY a: T);",
       "line 1: syntax error, expected argument name, but found READONLY"},
      {"OUTPUT Foo( VALUE );", "line 1: syntax error, expected argument name, but found ')'"},
      {"IMPORT VALUE;",
       "line 1: syntax error, expected ',' or ';' in IMPORT list, but found VALUE"},
      {"output Foo;",
       "line 1: syntax error, expected IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, "
       "but found <identifier> = \"output\""},
      {"ALGDATA\nx\n\nALGDATA\n",
       "line 4: syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found ALGDATA"},
      {"ALGDATA\n\nIMPORT A;",
       "line 3: syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found IMPORT"},
  });
}

// Illegal characters are reported in octal, taken as unsigned: "$" is 36, so 8_44, and byte 0xE9
// is 233, so 8_351. In "(*)" the star belongs to the opener and cannot close the comment. In
// "(*(*)*)" the inner opener raises the depth to 2 and the final "*)" lowers it to 1, so the input
// ends inside the outer comment.
TEST(EventFileParse, LexicalErrors) {
  ExpectErrors({
      {"$", "line 1: illegal character: 8_44"},
      {".x", "line 1: illegal character: 8_56"},
      {"OUTPUT \xE9;", "line 1: illegal character: 8_351"},
      {"OUTPUT\fFoo;", "line 1: illegal character: 8_14"},
      {"OUTPUT Foo( *", "line 1: illegal character: 8_52"},
      {"_x", "line 1: illegal character: 8_137"},
      {"OUTPUT Foo\x01;", "line 1: illegal character: 8_1"},
      {"OUTPUT Foo(a: T [\"P\"]);", "line 1: illegal character: 8_42"},
      {"OUTPUT " + std::string(257, 'x') + ";", "line 1: identifier too long"},
      {"(*)", "line 1: EOF encountered in comment"},
      {"(*(*)*)", "line 1: EOF encountered in comment"},
      {"(* a *) *)", "line 1: illegal character: 8_52"},
  });
}

// What an error knows for advice: the ALGDATA section's blank line only where
// names and a colon follow it, an ALGDATA keyword out of place, the bytes of
// an illegal character (up to 4, no further than the input), the length of a
// long identifier.
TEST(EventFileParse, ErrorsKnowWhatAdviceNeeds) {
  using Kind = EventFile::ErrorContext::Kind;
  struct ContextCase {
    std::string input;
    EventFile::ErrorContext context;
  };
  const std::string section = "ALGDATA\n  a: INTEGER;\n\n";
  const std::vector<ContextCase> cases = {
      {section + "  b: INTEGER;\nOUTPUT Swap;\n", {Kind::DeclarationsAfterAlgData, 3, "", 0, ""}},
      {section + "  b ,\n c\t, d: INTEGER;\n", {Kind::DeclarationsAfterAlgData, 3, "", 0, ""}},
      {"ALGDATA\n\n\n\nb: T;", {Kind::DeclarationsAfterAlgData, 2, "", 0, ""}},
      {section + "OUTPUT Swap\n  b: INTEGER;\n", {}},
      {section + "OUTPUT Swap;\n  b: INTEGER;\n", {}},
      {section + "Swap (i: INTEGER);\n", {}},
      {section + "b INTEGER;\n", {}},
      {section + "b, 2: INTEGER;\n", {}},
      {section + "b (* c *) : INTEGER;\n", {}},
      {section + "b,", {}},
      {section + "b", {}},
      {"IMPORT A;\nb: INTEGER;\n", {}},
      {section + "ALGDATA\n  b: INTEGER;\n", {Kind::SecondAlgData, 0, "", 0, ""}},
      {section + "OUTPUT A;\nALGDATA\n  b: INTEGER;\n", {Kind::SecondAlgData, 0, "", 0, ""}},
      {"OUTPUT A;\nALGDATA\n  b: INTEGER;\n", {Kind::AlgDataAfterEvents, 0, "", 0, ""}},
      {"OUTPUT A;\nIMPORT B;\n", {}},
      {"OUTPUT A; // swap", {Kind::IllegalCharacter, 0, "// s", 0, ""}},
      {"OUTPUT A; /", {Kind::IllegalCharacter, 0, "/", 0, ""}},
      {"\xEF\xBB\xBFOUTPUT A;", {Kind::IllegalCharacter, 0, "\xEF\xBB\xBFO", 0, ""}},
      {"OUTPUT " + std::string(257, 'x') + ";", {Kind::IdentifierTooLong, 0, "", 257, ""}},
      {"OUTPUT " + std::string(5000, 'x'), {Kind::IdentifierTooLong, 0, "", 5000, ""}},
      {"OUTPUT [12] Swap;", {}},
      {"(* open", {}},
  };
  for (const ContextCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    std::unique_ptr<Reader> reader = MemoryReader(c.input);
    EventFile file;
    EventFile::ErrorContext context{Kind::IdentifierTooLong, 9, "junk", 9, "junk"};
    ASSERT_NE(EventFile::Parse(*reader, file, &context), std::nullopt);
    EXPECT_EQ(context.kind, c.context.kind);
    EXPECT_EQ(context.algDataEnd, c.context.algDataEnd);
    EXPECT_EQ(context.bytes, c.context.bytes);
    EXPECT_EQ(context.length, c.context.length);
  }
}

// The lexer measures identifiers some characters at a time: every byte ends one,
// or goes on with it, as the characters of identifiers say, wherever it stands
// in such a step; and an identifier at the end of input ends there.
TEST(EventFileParse, IdentifiersEndAtTheFirstOtherCharacter) {
  auto isIdChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
  };
  for (std::size_t length : {1, 2, 15, 16, 17, 18, 32, 33, 34, 255}) {
    const std::string name = "N" + std::string(length - 1, 'x');
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      SCOPED_TRACE("length " + std::to_string(length) + ", byte " + std::to_string(byte));
      Outcome outcome = ParseText("OUTPUT " + name + c + " ;");
      bool tookIt = !outcome.error && outcome.file.events.size() == 1 &&
                    outcome.file.View(outcome.file.events[0].name) == name + c;
      EXPECT_EQ(tookIt, isIdChar(c));
    }
    SCOPED_TRACE("length " + std::to_string(length) + " at the end");
    EXPECT_EQ(ErrorOf("OUTPUT " + name), "line 1: syntax error, expected ';', but found <EOF>");
  }
}

// Each input is also tried with CR LF line ends, which must number lines alike.
TEST(EventFileParse, LineNumbers) {
  const std::vector<Case> cases = {
      {"OUTPUT Foo\n", "line 2: syntax error, expected ';', but found <EOF>"},
      {"OUTPUT A;\n(* one\ntwo\nthree *)\nfoo",
       "line 5: syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found "
       "<identifier> = \"foo\""},
      {"IMPORT A;\n\nOUTPUT [x] Foo;",
       "line 3: syntax error, expected event priority [0..9], but found <identifier> = \"x\""},
      {"OUTPUT Foo(\n  a:\n  Point\n);",
       "line 4: syntax error, expected print procedure for type Point, but found ')'"},
      {"OUTPUT A;\n\n\n\n\n\nOUTPUT B", "line 7: syntax error, expected ';', but found <EOF>"},
      {"OUTPUT A;\n(* a\n(* b *)\n\n", "line 2: EOF encountered in comment"},
      {"\n\nOUTPUT\n" + std::string(257, 'x'), "line 4: identifier too long"},
      {"\n\n$", "line 3: illegal character: 8_44"},
      {"ALGDATA\na\nb\n\nOUTPUT Foo", "line 5: syntax error, expected ';', but found <EOF>"},
      {"ALGDATA\n\n\nfoo",
       "line 4: syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found "
       "<identifier> = \"foo\""},
  };
  for (const Case& c : cases) {
    std::string crlf;
    // Only line feeds are counted, and a carriage return is a blank, so the added characters
    // change no number. An ALGDATA line holding just a carriage return still counts as blank and
    // ends the section.
    for (char ch : c.input) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& input : {c.input, crlf}) {
      SCOPED_TRACE(testing::PrintToString(input));
      EXPECT_EQ(ErrorOf(input), c.expected);
    }
  }
}

TEST(EventFileParse, AlgDataCapture) {
  // The rest of the keyword's line is dropped if it is blank, and the blank line that ends the
  // section is kept: "ALGDATA" and two line feeds give a text of one line feed. The section is not
  // split into tokens, so "$" and "(*" are plain text in it. The last row gives its length, 13,
  // because a string built from the bare literal would stop at the NUL.
  const std::vector<Case> cases = {
      {"ALGDATA\n  n: INTEGER;\n\nOUTPUT A;", "ALGDATA<  n: INTEGER;\n\n>\nOutputEvent[1] A()"},
      {"ALGDATA\n\n", "ALGDATA<\n>"},
      {"ALGDATA", "ALGDATA<>"},
      {"ALGDATA n: INTEGER;\n\n", "ALGDATA<n: INTEGER;\n\n>"},
      {"ALGDATA \t\r\n  x;\r\n\r\nOUTPUT A;", "ALGDATA<  x;\r\n\r\n>\nOutputEvent[1] A()"},
      {"ALGDATA\n  c := $5; (* not a comment\n\nOUTPUT A;",
       "ALGDATA<  c := $5; (* not a comment\n\n>\nOutputEvent[1] A()"},
      {"ALGDATA\nx\n \t \nOUTPUT A;", "ALGDATA<x\n \t \n>\nOutputEvent[1] A()"},
      {"ALGDATA\nx: T;", "ALGDATA<x: T;>"},
      {std::string("ALGDATA\nx\0$\n\n", 13), "ALGDATA<x>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(DescribeParsed(c.input), c.expected);
  }
}

// The group index of each argument, in order, joined by " ".
std::string GroupIndexes(const EventFile& file) {
  std::string text;
  for (const EventFile::EventArg& arg : file.args) {
    text += (text.empty() ? "" : " ") + std::to_string(arg.group);
  }
  return text;
}

TEST(EventFileParse, EachDeclarationGroupIsOneGroup) {
  Outcome outcome = ParseText(
      "OUTPUT Foo(a, b: INTEGER; c: INTEGER; d: CARDINAL; e: TEXT; f: Text.T;"
      " g, h: Point [Point.Fmt]; i, j: Point [ ]);\n"
      "UPDATE Bar(READONLY k, l: INTEGER; m: INTEGER);");
  ASSERT_EQ(outcome.error, std::nullopt);
  const EventFile& file = outcome.file;
  // Equal spellings (c after a, b; the two Point groups; m after k, l) do not join groups.
  EXPECT_EQ(GroupIndexes(file), "0 0 1 2 3 4 5 5 6 6 7 7 8");
  ASSERT_EQ(file.groups.size(), 9u);
  EXPECT_EQ(file.View(file.groups[5].printProc), "Point.Fmt");
  EXPECT_EQ(file.View(file.groups[6].printProc), "");
  EXPECT_EQ(file.groups[7].mode, ArgMode::Readonly);
  EXPECT_EQ(file.groups[8].mode, ArgMode::Value);
  ASSERT_EQ(file.events.size(), 2u);
  EXPECT_EQ(file.View(file.ArgsOf(file.events[1]).front().name), "k");
}

TEST(EventFileParse, TextsLieInTheRecordsBytes) {
  Outcome outcome = ParseText(
      "IMPORT Rect;\nALGDATA\n  n: INTEGER;\n\nOUTPUT [3] Swap(i: Point [Point.Fmt]; "
      "j: INTEGER);\n");
  ASSERT_EQ(outcome.error, std::nullopt);
  // A moved record keeps its views: the bytes they point into move with it.
  EventFile moved = std::move(outcome.file);
  outcome.file = JunkFilled();
  ASSERT_EQ(moved.events.size(), 1u);
  EXPECT_EQ(Describe(moved),
            "IMPORT Rect\nALGDATA<  n: INTEGER;\n\n>\n"
            "OutputEvent[3] Swap(i: Point [Point.Fmt]; j: INTEGER [Fmt.Int])");
  // Each text lies in the file where it was written: the ALGDATA text after
  // the import, the event name after the ALGDATA text, and so on.
  const std::string_view texts[] = {moved.imports[0].name,
                                    moved.algData->text,
                                    moved.View(moved.events[0].name),
                                    moved.View(moved.args[0].name),
                                    moved.View(moved.groups[0].type),
                                    moved.View(moved.groups[0].printProc),
                                    moved.View(moved.args[1].name),
                                    moved.View(moved.groups[1].type)};
  for (std::size_t i = 1; i < std::size(texts); ++i) {
    EXPECT_LT(texts[i - 1].data() + texts[i - 1].size(), texts[i].data()) << texts[i];
    EXPECT_LT(texts[i].data() - texts[0].data(), 100) << texts[i];
  }
}

// The writer copies a name of the file in one move of kReadAhead bytes, which
// must all lie in the record's bytes and the NULs after them.
TEST(EventFileParse, TheFilesNamesCanBeReadAhead) {
  Outcome outcome = ParseText("OUTPUT Swap(i: INTEGER; VALUE j: T [P]);\nUPDATE E;");
  ASSERT_EQ(outcome.error, std::nullopt);
  const EventFile& file = outcome.file;
  constexpr std::size_t kAhead = EventFile::kReadAhead;
  for (std::string_view name :
       {file.View(file.events[0].name), file.View(file.args[0].name),
        file.View(file.groups[0].type), file.View(file.groups[0].printProc),
        file.View(file.args[1].name), file.View(file.groups[1].type),
        file.View(file.groups[1].printProc), file.View(file.events[1].name)}) {
    EXPECT_TRUE(file.CanRead(name.data(), kAhead)) << name;
  }
  // The last name is followed by ";" and then NULs, not by memory the record does not own.
  EXPECT_EQ(std::string_view(file.View(file.events[1].name).data(), kAhead),
            std::string_view("E;\0\0\0\0\0\0\0\0\0\0\0\0\0\0", kAhead));
  // A default print procedure lies after the text, as a text that Keep adds does.
  EXPECT_GE(file.groups[0].printProc.at(), file.Text().size());
  EventFile built = JunkFilled();
  EXPECT_TRUE(built.CanRead(built.View(built.events[0].name).data(), kAhead));
  EXPECT_FALSE(built.CanRead(built.View(built.events[0].name).data(), 2 * kAhead));
}

// A text's place keeps offsets past 32 bits, as a file of more than 4 GiB
// has, and every size that the reader takes.
TEST(EventFileRecords, ATextRefKeepsItsOffsetAndSize) {
  for (std::size_t at : {std::size_t{0}, std::size_t{1} << 32, (std::size_t{1} << 48) - 1,
                         std::size_t{5'000'000'007}}) {
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, EventFile::kMaxIdentifier, std::size_t{UINT16_MAX}}) {
      EventFile::TextRef ref(at, size);
      EXPECT_EQ(ref.at(), at) << size;
      EXPECT_EQ(ref.size(), size) << at;
    }
  }
}

// An event's names fit the read-ahead when each of them has at most its
// characters, and then every one may be read that far: a default print
// procedure is stored with NULs after it, and an empty one stands at its "]".
TEST(EventFileParse, AnEventKnowsWhetherAllItsNamesFitTheReadAhead) {
  const std::string n16(16, 'n'), n17(17, 'n');
  struct FitCase {
    std::string event;
    bool fits;
  };
  const FitCase cases[] = {
      {"OUTPUT " + n16 + ";", true},
      {"OUTPUT " + n17 + ";", false},
      {"UPDATE E(" + n16 + ", " + n16 + ": " + n16 + " [" + n16 + "]);", true},
      {"UPDATE E(a, " + n17 + ": INTEGER);", false},
      {"FEEDBACK E(a: INTEGER; b: " + n17 + " [P]);", false},
      {"OUTPUT E(a: T [" + n17 + "]);", false},
      {"OUTPUT E(a: TEXT; b: T [ ]; READONLY c: BOOLEAN);", true},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.event);
    Outcome outcome = ParseText("OUTPUT Before;\n" + c.event + "\nOUTPUT After(x: INTEGER);\n");
    ASSERT_EQ(outcome.error, std::nullopt);
    const EventFile& file = outcome.file;
    ASSERT_EQ(file.events.size(), 3u);
    EXPECT_TRUE(file.events[0].fitsReadAhead);
    EXPECT_EQ(file.events[1].fitsReadAhead, c.fits);
    EXPECT_TRUE(file.events[2].fitsReadAhead);
  }
  Outcome outcome = ParseText("OUTPUT E(a: INTEGER; b: T [ ]);");
  ASSERT_EQ(outcome.error, std::nullopt);
  constexpr std::size_t kAhead = EventFile::kReadAhead;
  const EventFile& file = outcome.file;
  EXPECT_EQ(std::string_view(file.View(file.groups[0].printProc).data(), kAhead),
            std::string_view("Fmt.Int\0\0\0\0\0\0\0\0\0", kAhead));
  EXPECT_EQ(file.View(file.groups[1].printProc), "");
  EXPECT_TRUE(file.CanRead(file.View(file.groups[1].printProc).data(), kAhead));
  EXPECT_FALSE(EventFile::Event().fitsReadAhead);
}

// The lines of the imports, the ALGDATA keyword, the events and the arguments.
std::vector<std::int64_t> LinesOf(const EventFile& file) {
  // Grouped by kind, not by position in the file: the lines of all events come before those of the
  // arguments.
  std::vector<std::int64_t> lines;
  for (const EventFile::Import& import : file.imports) lines.push_back(import.line);
  if (file.algData) lines.push_back(file.algData->line);
  for (const EventFile::Event& event : file.events) lines.push_back(event.line);
  for (const EventFile::EventArg& arg : file.args) lines.push_back(arg.line);
  return lines;
}

TEST(EventFileParse, NamesKnowTheirLines) {
  Outcome outcome = ParseText(
      "IMPORT A,\n B;\n(* two\nlines *) ALGDATA\nx\n\nOUTPUT\n[2]\nE(\nREADONLY a,\n "
      "b\n:\nT\n[\n]);\nUPDATE F;");
  ASSERT_EQ(outcome.error, std::nullopt);
  EXPECT_EQ(LinesOf(outcome.file), (std::vector<std::int64_t>{1, 2, 4, 9, 16, 10, 11}));
}

TEST(EventFileParse, NulByte) {
  // Where a token begins, a NUL is the end of input: a fault after it is never met.
  FakeFileSystem fs;
  fs.files["nul.evt"] = std::string("OUTPUT A;\0junk", 14);
  fs.files["space.evt"] = "OUTPUT A; junk";
  for (const char* path : {"nul.evt", "space.evt"}) {
    fs.readFaults[path] = {IoStatus::Failed, {"read past the end"}, 10};
  }
  std::unique_ptr<Reader> nul = fs.OpenRead("nul.evt");
  EventFile file = JunkFilled();
  EXPECT_EQ(EventFile::Parse(*nul, file), std::nullopt);
  EXPECT_EQ(Describe(file), "OutputEvent[1] A()");
  // The same file with a blank for the NUL does reach the fault.
  std::unique_ptr<Reader> space = fs.OpenRead("space.evt");
  EXPECT_EQ(Shown(EventFile::Parse(*space, file)),
            "line 1: problem reading event file: read past the end");
  // Parse leaves closing to its caller.
  EXPECT_EQ(fs.log, (std::vector<std::string>{"read nul.evt", "read space.evt"}));

  ExpectErrors({
      {std::string("(* a \0 *) OUTPUT A;", 19), "line 1: EOF encountered in comment"},
      {std::string("OUTPUT Foo\0Bar;", 15), "line 1: syntax error, expected ';', but found <EOF>"},
  });
}

// The bytes after a NUL that ends the input are never read; a file of known
// size tells how many there are. That a NUL ended it is known in any case.
TEST(EventFileParse, ANulBeforeTheEndIsRecordedWithItsLine) {
  using namespace std::string_literals;
  struct TailCase {
    std::string input;
    std::optional<EventFile::IgnoredTail> tail;
    std::string model;
  };
  const std::vector<TailCase> cases = {
      {"OUTPUT A;\n", std::nullopt, "OutputEvent[1] A()"},
      {"OUTPUT A;\n\0"s, std::nullopt, "OutputEvent[1] A()"},
      {"OUTPUT A;\n\0OUTPUT B;\n"s, {{2, 10}}, "OutputEvent[1] A()"},
      {"OUTPUT A;\0\0"s, {{1, 1}}, "OutputEvent[1] A()"},
      {"\0OUTPUT A;"s, {{1, 9}}, ""},
      {"ALGDATA\n x\n\0 y\n\nOUTPUT B;"s, {{3, 13}}, "ALGDATA< x\n>"},
      {"(* a\nb *) OUTPUT\nA;\n\0;"s, {{4, 1}}, "OutputEvent[1] A()"},
  };

  for (const TailCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    Outcome outcome = ParseText(c.input);
    ASSERT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.file.ignoredTail, c.tail);
    EXPECT_EQ(outcome.file.endedAtNul, c.input.find('\0') != std::string::npos);
    EXPECT_EQ(Describe(outcome.file), c.model);
  }
  // Without a size, or with one that does not reach past the NUL, nothing is known to follow.
  const std::string input = "OUTPUT A;\0OUTPUT B;"s;
  for (std::optional<std::size_t> size :
       {std::optional<std::size_t>(), std::optional<std::size_t>(10)}) {
    FakeFileSystem fs;
    fs.files["in.evt"] = input;
    fs.reportedSizes["in.evt"] = size;
    std::unique_ptr<Reader> reader = fs.OpenRead("in.evt");
    EventFile file = JunkFilled();
    ASSERT_EQ(EventFile::Parse(*reader, file), std::nullopt);
    EXPECT_EQ(file.ignoredTail, std::nullopt);
    EXPECT_TRUE(file.endedAtNul);
  }
}

// Hands the text over in pieces of a fixed size, and counts what it handed over.
class CountingReader final : public Reader {
 public:
  CountingReader(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}

  std::optional<std::size_t> SizeHint() override { return text_.size(); }
  IoStatus Close() override { return IoStatus::Ok; }

  std::size_t handedOver() const { return offset_; }

 protected:
  IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override {
    got = text_.copy(buf, std::min(capacity, piece_), offset_);
    offset_ += got;
    return got == 0 ? IoStatus::End : IoStatus::Ok;
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};

// Reading stops with the piece that holds the first NUL, wherever it stands in
// it, however large the rest.
TEST(EventFileParse, NothingAfterTheNulsPieceIsRead) {
  const std::string rest = "OUTPUT B;" + std::string(1 << 20, ' ');
  for (std::size_t before : {0u, 1u, 9u, 10u, 4095u, 4096u, 70000u}) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{10}, std::size_t{4096}}) {
      SCOPED_TRACE(std::to_string(before) + " bytes before the NUL, pieces of " +
                   std::to_string(piece));
      std::string head =
          before < 9 ? std::string(before, ' ') : "OUTPUT A;" + std::string(before - 9, ' ');
      CountingReader reader(head + '\0' + rest, piece);
      EventFile file;
      ASSERT_EQ(EventFile::Parse(reader, file), std::nullopt);
      EXPECT_EQ(reader.handedOver(), (before / piece + 1) * piece);
      EXPECT_EQ(file.events.size(), before < 9 ? 0u : 1u);
      EXPECT_EQ(file.ignoredTail, (EventFile::IgnoredTail{1, rest.size()}));
    }
  }
}

// Each read costs what it brings, not the room that it reads into: a file
// handed over a byte at a time parses in time in proportion to its bytes.
TEST(EventFileParse, AReadInSmallPiecesCostsWhatItBrings) {
  const std::string text = "OUTPUT A;" + std::string(100000, ' ');
  auto cpuSecondsIn = [&](std::size_t piece) {
    CountingReader reader(text, piece);
    EventFile file;
    double start = CpuSeconds();
    EXPECT_EQ(EventFile::Parse(reader, file), std::nullopt);
    double seconds = CpuSeconds() - start;
    EXPECT_EQ(file.events.size(), 1u);
    return seconds;
  };
  double whole = cpuSecondsIn(text.size());
  double byBytes = cpuSecondsIn(1);
  EXPECT_LT(byBytes, 100 * whole) << byBytes << " s in bytes against " << whole << " s whole";
}

// A pipe whose writer stays open never ends, so only the NUL in it ends the
// parse; a writer that is closed on a timeout lets a broken reader return.
TEST(EventFileParse, APipeThatStaysOpenEndsAtItsNul) {
  using namespace std::string_literals;
  ScratchDir dir("eventfile");
  const std::string path = (dir.path() / "pipe.evt").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // does not wait for a reader
  ASSERT_GE(writer, 0);
  const std::string text = "OUTPUT A;\n\0OUTPUT B;\n"s;
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  std::unique_ptr<Reader> reader = PosixFileSystem().OpenRead(path);
  ASSERT_NE(reader, nullptr);
  EventFile file;
  std::future<std::optional<std::string>> parsed =
      std::async(std::launch::async, [&] { return Shown(EventFile::Parse(*reader, file)); });
  bool ended = parsed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  ::close(writer);
  EXPECT_TRUE(ended) << "the parse waited for more input after the NUL";
  EXPECT_EQ(parsed.get(), std::nullopt);
  EXPECT_EQ(Describe(file), "OutputEvent[1] A()");
  EXPECT_EQ(file.ignoredTail, std::nullopt);  // a pipe has no size
  EXPECT_EQ(reader->Close(), IoStatus::Ok);
}

// The last member of fault is the offset at which reading stops, so the bytes before it still
// reach the parser.
struct FaultCase {
  std::string input;
  FakeFileSystem::Fault fault;
  std::string expected;
};

TEST(EventFileParse, ReadFaults) {
  const std::vector<FaultCase> cases = {
      {"OUTPUT A;",
       {IoStatus::Failed, {"A", "B"}, 0},
       "line 0: problem reading event file: A  ***  B"},
      {"OUTPUT A;", {IoStatus::Failed, {}, 0}, "line 0: problem reading event file"},
      {"OUTPUT A;", {IoStatus::Interrupted, {}, 0}, "line 0: interrupted while reading event file"},
      // At the "B" of line 2, while blanks after OUTPUT are skipped.
      {"OUTPUT A;\nOUTPUT B;",
       {IoStatus::Interrupted, {}, 17},
       "line 2: interrupted while reading event file"},
      // Blanks after the ";" of line 1 have advanced the count to 3: the ";" is reported.
      {"OUTPUT A;\n\n\nOUTPUT B;",
       {IoStatus::Failed, {"E"}, 11},
       "line 1: problem reading event file: E"},
      // In the ALGDATA text, two lines below the keyword on line 2.
      {"\nALGDATA\na\nb\nc\n\n",
       {IoStatus::Failed, {"E"}, 13},
       "line 2: problem reading event file: E"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input) + " fault at " + std::to_string(c.fault.at));
    FakeFileSystem fs;
    fs.files["in.evt"] = c.input;
    fs.readFaults["in.evt"] = c.fault;
    std::unique_ptr<Reader> reader = fs.OpenRead("in.evt");
    EventFile file;
    EXPECT_EQ(Shown(EventFile::Parse(*reader, file)).value_or("<parsed without error>"),
              c.expected);
  }
}

// The reader's size only makes room: a file that grew or shrank since it was
// looked at, or one of no known size, is read to its end all the same, in
// pieces of any size, and a read fault still stands where it stands.
TEST(EventFileParse, ReadsToTheEndWhateverSizeTheReaderReports) {
  const std::string text =
      "(* c *) IMPORT A;\nALGDATA\n  x: INTEGER;\n\nOUTPUT A(a, b: INTEGER);\nUPDATE [2] B;\n";
  const std::string model =
      "IMPORT A\nALGDATA<  x: INTEGER;\n\n>\nOutputEvent[1] A(a: INTEGER [Fmt.Int]; b: INTEGER "
      "[Fmt.Int])\nUpdateEvent[2] B()";
  const std::vector<std::optional<std::size_t>> sizes = {std::nullopt,
                                                         0,
                                                         1,
                                                         text.size() - 1,
                                                         text.size(),
                                                         text.size() + 1,
                                                         100 * text.size(),
                                                         std::numeric_limits<std::size_t>::max()};
  for (std::optional<std::size_t> size : sizes) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE("reported size " + (size ? std::to_string(*size) : "none") + ", chunk " +
                   std::to_string(chunk));
      FakeFileSystem fs;
      fs.files["in.evt"] = text;
      fs.files["faulty.evt"] = text;
      fs.readFaults["faulty.evt"] = {IoStatus::Failed, {"E"}, text.find("UPDATE") + 3};
      fs.reportedSizes = {{"in.evt", size}, {"faulty.evt", size}};
      fs.readChunk = chunk;
      EventFile file = JunkFilled();
      std::unique_ptr<Reader> reader = fs.OpenRead("in.evt");
      EXPECT_EQ(EventFile::Parse(*reader, file), std::nullopt);
      EXPECT_EQ(Describe(file), model);
      std::unique_ptr<Reader> faulty = fs.OpenRead("faulty.evt");
      EXPECT_EQ(Shown(EventFile::Parse(*faulty, file)), "line 6: problem reading event file: E");
    }
  }
}

TEST(EventFileParse, FailureLeavesRecordEmpty) {
  const std::string parsedBefore = "IMPORT A;\nALGDATA\nx\n\nOUTPUT A(a: INTEGER);\n";
  FakeFileSystem fs;
  fs.files["read.evt"] = parsedBefore + "OUTPUT B;";
  fs.readFaults["read.evt"] = {IoStatus::Failed, {"E"}, fs.files["read.evt"].size() - 2};
  std::unique_ptr<Reader> faulty = fs.OpenRead("read.evt");
  std::unique_ptr<Reader> syntax = MemoryReader(parsedBefore + "OUTPUT B(a: Point);");
  const std::vector<std::pair<Reader*, std::string>> cases = {
      {faulty.get(), "line 6: problem reading event file: E"},
      {syntax.get(),
       "line 6: syntax error, expected print procedure for type Point, but found ')'"},
  };
  for (const auto& [reader, expected] : cases) {
    SCOPED_TRACE(expected);
    EventFile file = JunkFilled();
    EXPECT_EQ(Shown(EventFile::Parse(*reader, file)), expected);
    EXPECT_TRUE(file.imports.empty());
    EXPECT_EQ(file.algData, std::nullopt);
    EXPECT_TRUE(file.events.empty());
  }
}

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// A reader's error points at the token it stands at, and keeps the line for
// a caret under it.
TEST(EventFileParse, AnErrorPointsAtItsToken) {
  struct Pointed {
    std::string input;
    Code code;
    Range range;
    std::string line;
  };
  const Pointed cases[] = {
      {"OUTPUT A;\nOUTPUT B (x: INTEGER; y);\n",
       Code::SyntaxError,
       {{2, 24}, {2, 25}},
       "OUTPUT B (x: INTEGER; y);"},
      {"OUTPUT A (\tx INTEGER);", Code::SyntaxError, {{1, 14}, {1, 21}}, "OUTPUT A (\tx INTEGER);"},
      {"OUTPUT A (x: INTEGER", Code::SyntaxError, {{1, 21}, {1, 21}}, "OUTPUT A (x: INTEGER"},
      {"OUTPUT A; // swap\r\n", Code::IllegalCharacter, {{1, 11}, {1, 12}}, "OUTPUT A; // swap\r"},
      {"OUTPUT " + std::string(300, 'x') + ";",
       Code::IdentifierTooLong,
       {{1, 8}, {1, 265}},  // up to the character that is one too many
       "OUTPUT " + std::string(300, 'x') + ";"},
      {"OUTPUT A;\n  (* open\n\n", Code::UnclosedComment, {{2, 3}, {2, 5}}, "  (* open"},
      {"OUTPUT A;\nPROCEDURE", Code::SyntaxError, {{2, 10}, {2, 10}}, "PROCEDURE"},
      {std::string(5000, ' ') + "X",
       Code::SyntaxError,
       {{1, 5001}, {1, 5002}},
       std::string(4096, ' ')},
  };
  for (const Pointed& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    EventFile file;
    EventFile::ErrorContext context;
    std::optional<Diagnostic> error = EventFile::Parse(*MemoryReader(c.input), file, &context);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->severity, Severity::Error);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->range, c.range);
    EXPECT_EQ(context.line, c.line);
  }
}

// A read that fails names the line it stopped on, and no column.
TEST(EventFileParse, AReadFaultIsOnAWholeLine) {
  FakeFileSystem fs;
  fs.files["in.evt"] = "OUTPUT A;\nOUTPUT B;\n";
  fs.readFaults["in.evt"] = {IoStatus::Failed, {"E"}, 14};
  EventFile file;
  std::optional<Diagnostic> error = EventFile::Parse(*fs.OpenRead("in.evt"), file);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, Code::ReadError);
  EXPECT_EQ(error->range, (Range{{2, 0}, {2, 0}}));
}

}  // namespace
}  // namespace tessel
