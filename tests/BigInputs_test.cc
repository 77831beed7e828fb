// Inputs at and far beyond the sizes that ordinary files reach: the longest
// names, deep comments, a million lines, a million placeholders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FakeFileLayer.h"
#include "FileLayer.h"
#include "Generated.h"
#include "Repeat.h"
#include "ShownDiagnostics.h"
#include "SmallStack.h"
#include "Template.h"

namespace tessel {
namespace {

using Template::Result;

constexpr std::size_t kMillion = 1000000;

// The error, or what was read: the number of events, the size of the ALGDATA
// text and the last event.
std::string Summary(const std::optional<std::string>& error, const EventFile& file) {
  if (error) return *error;
  std::string summary = std::to_string(file.events.size()) + " events";
  if (file.algData) summary += ", ALGDATA of " + std::to_string(file.algData->text.size());
  if (!file.events.empty()) {
    const EventFile::Event& last = file.events.back();
    summary +=
        ", last " + std::string(StyleName(last.style)) + " " + std::string(file.View(last.name));
  }
  return summary;
}

// Reads the text from memory into file; the result is the error as shown to a user, or nothing on
// success.
std::optional<std::string> ParseText(std::string text, EventFile& file) {
  std::unique_ptr<Reader> reader = MemoryReader(std::move(text));
  return Shown(EventFile::Parse(*reader, file));
}

std::string ParseSummary(std::string text, EventFile& file) {
  std::optional<std::string> error = ParseText(std::move(text), file);
  return Summary(error, file);
}

// What is expected is the text that Summary gives: the counts and the last event, or the error
// alone.
struct Case {
  std::string name;
  std::string input;
  std::string expected;
};

void ExpectSummaries(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new file for each case, so that nothing read earlier enters the summary.
    EventFile file;
    EXPECT_EQ(ParseSummary(c.input, file), c.expected);
  }
}

// Identifier characters of every class, starting with a letter.
std::string Identifier(std::size_t length) {
  // The character at index i is "a.Z_9"[i % 5] after the leading letter, so Identifier(7) is
  // "Q.Z_9a.". The length must be at least 1.
  std::string id = "Q";
  while (id.size() < length) id += "a.Z_9"[id.size() % 5];
  return id;
}

// Every identifier of the file, in order, joined by "|".
std::string Identifiers(const EventFile& file) {
  std::vector<std::string_view> ids;
  for (const EventFile::Import& import : file.imports) ids.push_back(import.name);
  for (const EventFile::Event& event : file.events) {
    ids.push_back(file.View(event.name));
    for (const EventFile::EventArg& arg : file.ArgsOf(event)) {
      const EventFile::ArgGroup& group = file.GroupOf(arg);
      // Type and print procedure belong to the group but are listed for each argument, so "x, @:
      // INTEGER" gives INTEGER and Fmt.Int twice.
      ids.insert(ids.end(),
                 {file.View(arg.name), file.View(group.type), file.View(group.printProc)});
    }
  }
  std::string joined;
  for (std::string_view id : ids) (joined += joined.empty() ? "" : "|") += id;
  // An empty print procedure still gets its separator, which is why an expected text can end in
  // "|".
  return joined;
}

std::string WithId(std::string_view pattern, const std::string& id) {
  std::string text(pattern);
  // The search starts over after each replacement, so an id that held "@" itself would never let
  // it end; Identifier makes none.
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, id);
  return text;
}

TEST(BigInputs, IdentifierLengthLimitInEveryPosition) {
  struct Position {
    std::string_view declaration;  // "@" stands for the identifier
    std::string_view identifiers;
  };
  // Each place where the grammar takes an identifier, with what Identifiers gives for it. An
  // INTEGER without brackets gets Fmt.Int, and empty brackets leave the print procedure empty.
  const Position positions[] = {
      {"IMPORT A, @;", "A|@"},
      {"OUTPUT [3] @;", "@"},
      {"OUTPUT E(x, @: INTEGER);", "E|x|INTEGER|Fmt.Int|@|INTEGER|Fmt.Int"},
      {"OUTPUT E(a: @ []);", "E|a|@|"},
      {"OUTPUT E(a: T [@]);", "E|a|T|@"},
  };
  // The identifier starts on line 3, after a comment and a CR LF line end.
  const std::string before = "(* one *)\r\n\n";
  for (const Position& p : positions) {
    SCOPED_TRACE(std::string(p.declaration));
    EventFile file;
    const std::string longest = Identifier(256);
    EXPECT_EQ(ParseText(before + WithId(p.declaration, longest), file), std::nullopt);
    EXPECT_EQ(Identifiers(file), WithId(p.identifiers, longest));
    // One character over the limit of 256, and a length far beyond it, must fail alike.
    for (std::size_t tooLong : {257, 100000}) {
      EXPECT_EQ(ParseText(before + WithId(p.declaration, Identifier(tooLong)), file),
                "line 3: identifier too long");
    }
  }
}

// Keeps no output: it compares each piece with the expected text as it
// arrives and records the count of bytes and the largest piece.
class StreamingCheck final : public Writer {
 public:
  // Keeps only a view, so the expected text must outlive the check.
  explicit StreamingCheck(std::string_view expected) : expected_(expected) {}

  IoStatus Write(std::string_view piece) override {
    // The start is capped at the size because substr throws beyond it. Past the end the expected
    // part is empty, so surplus output counts as a mismatch too. After the first mismatch nothing
    // more is compared.
    if (!firstMismatch_ &&
        expected_.substr(std::min(bytes_, expected_.size()), piece.size()) != piece) {
      firstMismatch_ = bytes_;
    }
    bytes_ += piece.size();
    largest_ = std::max(largest_, piece.size());
    ++pieces_;
    return IoStatus::Ok;
  }
  IoStatus Close() override { return IoStatus::Ok; }

  // The whole expected text arrived, in pieces no larger than the writer's buffer.
  void ExpectStreamedInFull() const {
    EXPECT_EQ(firstMismatch_, std::nullopt);
    // Output that stops early matches as far as it goes; only the count of bytes shows that the
    // rest is missing.
    EXPECT_EQ(bytes_, expected_.size());
    ExpectPiecesFit();
    EXPECT_GE(pieces_, expected_.size() / Template::kMaxWrite);
  }

  // Enough by itself where generation fails and the text written before that is not what is being
  // tested.
  void ExpectPiecesFit() const { EXPECT_LE(largest_, Template::kMaxWrite); }

 private:
  std::string_view expected_;
  std::size_t bytes_ = 0;
  std::size_t largest_ = 0;
  std::size_t pieces_ = 0;
  // Where the first differing piece begins, which may lie before the byte that differs; nothing
  // while all pieces match.
  std::optional<std::size_t> firstMismatch_;
};

// For texts that must parse: an error fails the test here, at the helper, and the file is returned
// all the same.
EventFile Parsed(std::string text) {
  EventFile file;
  EXPECT_EQ(ParseText(std::move(text), file), std::nullopt);
  return file;
}

// n identifier characters; the last 200 form an identifier of their own, so
// that an event file can import them.
std::string ImportName(std::size_t n) {
  // n must be at least 200, since the subtraction is unsigned and would wrap. ImportName(1024) is
  // 824 times "n" and then Identifier(200).
  return std::string(n - 200, 'n') + Identifier(200);
}

// An import name can be gathered from a template line, the algorithm name, the ALGDATA text or the
// event file's own imports. Each road must take 1024 characters, give the same single IMPORT line,
// and refuse 1025.
TEST(BigInputs, ImportNameLimitOnEveryRoadIntoTheCollection) {
  struct Road {
    std::string name;
    std::string eventFile;
    std::string algName;
    std::string templateText;
  };
  auto roads = [](const std::string& name) {
    // An identifier in an event file may have 256 characters at most, so the last road imports
    // only the tail of 200. The 824 before it stand in the template line right before the
    // placeholder, and the two join to 1024.
    const std::string tail = name.substr(name.size() - 200);
    const std::string head = name.substr(0, name.size() - 200);
    // In the first road the dollar signs, blanks and carriage return do not count as part of the
    // name: its pieces of 300, 400 and 324 characters add up to 1024.
    return std::vector<Road>{
        {"a \"$\" line cut by \"$\", blanks and CR", "", "Sort",
         "head\n$" + name.substr(0, 300) + "$ " + name.substr(300, 400) + " \r$" +
             name.substr(700) + "\r\n#(_IMPORTS_)\ntail\n"},
        {"the algorithm name", "", name, "head\n$#(_ALGNAME_)\n#(_IMPORTS_)\ntail\n"},
        {"a line of the ALGDATA text", "ALGDATA\n$" + name + "\n\n", "Sort",
         "head\n#(_ALGDATA_)#(_IMPORTS_)\ntail\n"},
        {"a template line joined by the file's import", "IMPORT " + tail + ";", "Sort",
         "head\n$" + head + "#(_IMPORTS_)\ntail\n"},
    };
  };
  const std::string longest = ImportName(1024);
  const std::string expected = "head\n<*NOWARN*> IMPORT " + longest + ";\ntail\n";
  for (const Road& road : roads(longest)) {
    SCOPED_TRACE(road.name);
    StreamingCheck out(expected);
    EXPECT_EQ(Template::Generate(Parsed(road.eventFile), road.algName, std::nullopt,
                                 road.templateText, out),
              Result::Done);
    out.ExpectStreamedInFull();
  }
  for (const Road& road : roads(ImportName(1025))) {
    SCOPED_TRACE(road.name + ", one character longer");
    // The text written before the failure is not compared, only the size of its pieces, so no
    // expected text is given.
    StreamingCheck out("");
    EXPECT_EQ(Template::Generate(Parsed(road.eventFile), road.algName, std::nullopt,
                                 road.templateText, out),
              Result::ImportNameTooLong);
    out.ExpectPiecesFit();
  }
}

TEST(BigInputs, CommentsNestedHundredThousandDeep) {
  constexpr std::size_t kDepth = 100000;
  const std::vector<Case> cases = {
      {"closed on one line", Repeat("(*", kDepth) + Repeat("*)", kDepth) + "OUTPUT E;",
       "1 events, last OutputEvent E"},
      {"one level per line", Repeat("(*\n", kDepth) + Repeat("*)", kDepth) + " foo",
       "line 100001: syntax error, expected IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or "
       "FEEDBACK, but found <identifier> = \"foo\""},
      {"one level short, from line 2",
       "OUTPUT A;\n" + Repeat("(*\n", kDepth) + Repeat("*)", kDepth - 1),
       "line 2: EOF encountered in comment"},
      {"openers whose star never closes", Repeat("(*)", kDepth),
       "line 1: EOF encountered in comment"},
      {"a million lines after the opener", "\n\n(*" + Repeat("x\n", kMillion),
       "line 3: EOF encountered in comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string summary;
    // A reader that recursed once per comment level would overflow it.
    OnSmallStack([&] {
      EventFile file;
      summary = ParseSummary(c.input, file);
    });
    // Compared out here, so that the small stack has only the parse and its summary to carry.
    EXPECT_EQ(summary, c.expected);
  }
}

TEST(BigInputs, MillionLineEventFiles) {
  // Comment lines before the error, which spare the time of building events.
  const std::string comments = Repeat("(**)\n", kMillion - 1);
  ExpectSummaries({
      {"a million events", Repeat("OUTPUT E;\n", kMillion - 1) + "UPDATE Last;\n",
       "1000000 events, last UpdateEvent Last"},
      {"error on the last line", comments + "OUTPUT E",
       "line 1000000: syntax error, expected ';', but found <EOF>"},
      {"error after the last line feed", comments + "OUTPUT E\n",
       "line 1000001: syntax error, expected ';', but found <EOF>"},
      {"blank and comment lines", Repeat("\n\r\n(* c *)\n \t\n", kMillion / 4) + "foo",
       "line 1000001: syntax error, expected IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or "
       "FEEDBACK, but found <identifier> = \"foo\""},
      {"a million lines of ALGDATA", "ALGDATA\n" + Repeat("x;\n", kMillion) + "\nOUTPUT",
       "line 1000003: syntax error, expected event name, but found <EOF>"},
  });

  // The section's text runs from the line after the keyword through the blank line that ends it,
  // so the final line feed is part of what is expected.
  const std::string algData = Repeat("x;\n", kMillion) + "\n";
  EventFile file = Parsed("ALGDATA\n" + algData + "OUTPUT E;");
  // Stops the test here, since the next line reads through the optional.
  ASSERT_TRUE(file.algData);
  EXPECT_EQ(file.algData->text, algData);
  EXPECT_EQ(file.events.size(), 1u);
}

TEST(BigInputs, MillionPlaceholderTemplates) {
  struct TemplateCase {
    std::string name;
    std::string eventFile;
    std::string templateText;
    Result result;
    std::string expected;
  };
  // Fewer inside loops, where each placeholder costs more.
  constexpr std::size_t kInLoop = kMillion / 5;
  // The loop body is written once per event, which gives three long lines for A, Bc and D. An
  // argument name outside a loop ends the run after the first "Sort", whereas in a loop over
  // FEEDBACK events, of which the file has none, the same placeholder is passed over. A million
  // lines that name Fmt come out as one IMPORT.
  const TemplateCase cases[] = {
      {"the algorithm name", "", Repeat("#(_ALGNAME_)", kMillion), Result::Done,
       Repeat("Sort", kMillion)},
      {"event names in a loop", "OUTPUT A; UPDATE Bc; FEEDBACK D;",
       "#{\n" + Repeat("#(_EVENT_)", kInLoop) + "\n#}\n", Result::Done,
       Repeat("A", kInLoop) + "\n" + Repeat("Bc", kInLoop) + "\n" + Repeat("D", kInLoop) + "\n"},
      {"argument names outside a loop stop at the first", "",
       Repeat("#(_ALGNAME_)#(_ARGNAME_)", kMillion), Result::BadTemplate, "Sort"},
      {"argument names in a skipped loop", "OUTPUT A;",
       "#{_FEEDBACK\n" + Repeat("#(_ARGNAME_)", kInLoop) + "\n#}\nend\n", Result::Done, "end\n"},
      {"a million lines of ALGDATA", "ALGDATA\n" + Repeat("x;\n", kMillion) + "\n",
       "#(_ALGDATA_)end", Result::Done, Repeat("x;\n", kMillion) + "\nend"},
      {"one import named a million times", "IMPORT Fmt;",
       "\n" + Repeat("$Fmt\n", kMillion) + "#(_IMPORTS_)", Result::Done,
       "\n<*NOWARN*> IMPORT Fmt;"},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.name);
    StreamingCheck out(c.expected);
    EXPECT_EQ(Template::Generate(Parsed(c.eventFile), "Sort", std::nullopt, c.templateText, out),
              c.result);
    // Holds for the failing template too: the "Sort" written before the error must reach the
    // writer.
    out.ExpectStreamedInFull();
  }
}

TEST(BigInputs, NulByteEndsTheInputAndNothingAfterItIsRead) {
  // Built from a count and a character, because a string made from the literal "\0" would be
  // empty.
  const std::string nul(1, '\0');
  // In the ALGDATA case the text ends at the NUL with 1000 lines of two bytes, 2000 in all; the
  // blank line and the event behind it are not seen, hence 0 events.
  const std::vector<Case> cases = {
      {"between declarations",
       Repeat("OUTPUT E;\n", kMillion / 2) + nul + Repeat("OUTPUT E;\n", kMillion / 2),
       "500000 events, last OutputEvent E"},
      {"right after the last token", "OUTPUT E;" + nul + Repeat("\xff", kMillion),
       "1 events, last OutputEvent E"},
      {"in the ALGDATA text", "ALGDATA\n" + Repeat("x\n", 1000) + nul + "\n\nOUTPUT E;",
       "0 events, ALGDATA of 2000"},
      {"after a million blank lines", Repeat("\n", kMillion) + nul + "junk", "0 events"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Any read of a byte past the NUL fails.
    FakeFileSystem fs;
    fs.files["in.evt"] = c.input;
    // The fault is set one byte after the NUL, which itself must still be readable. With a million
    // blank lines the NUL is at offset 1000000 and the fault at 1000001. A parser that read on
    // would give the fault's error in place of the expected summary.
    fs.readFaults["in.evt"] = {IoStatus::Failed, {"read past the NUL"}, c.input.find('\0') + 1};
    std::unique_ptr<Reader> reader = fs.OpenRead("in.evt");
    EventFile file;
    EXPECT_EQ(Summary(Shown(EventFile::Parse(*reader, file)), file), c.expected);
  }
}

}  // namespace
}  // namespace tessel
