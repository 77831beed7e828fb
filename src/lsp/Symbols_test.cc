// Document symbols through the protocol, as an editor asks for them.
#include <gtest/gtest.h>

#include <string>

#include "LspClient.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kEvents = "file:///work/Sort.evt";

// Asks for the symbols of text, opened under uri in a conversation of its own. An error in place
// of a result fails the test and prints the answer.
Json Symbols(std::string_view uri, std::string_view text) {
  Json ask = Request(1, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  Json answer = AnswerTo(Converse(Session({Opened(uri, text), ask})), 1);
  EXPECT_TRUE(answer.contains("result")) << answer;
  return answer["result"];
}

// Lines and characters count from 0 and the end is exclusive: Range(0, 0, 0, 6) is the word IMPORT
// at the start of a file.
Json Range(std::int64_t line, std::int64_t from, std::int64_t toLine, std::int64_t to) {
  return {{"start", {{"line", line}, {"character", from}}},
          {"end", {{"line", toLine}, {"character", to}}}};
}

Json Symbol(std::string_view name, int kind, Json range, Json selection, std::string_view detail,
            Json children = Json::array()) {
  // Built as the server builds it: an empty detail or an empty list of children is left out, since
  // a member too many would make the comparison fail. The kinds are the numbers of the protocol's
  // SymbolKind.
  Json symbol = {{"name", name},
                 {"kind", kind},
                 {"range", std::move(range)},
                 {"selectionRange", std::move(selection)}};
  if (!detail.empty()) symbol["detail"] = detail;
  if (!children.empty()) symbol["children"] = std::move(children);
  return symbol;
}

// A name's symbol: its range is the name.
Json Name(std::string_view name, int kind, std::int64_t line, std::int64_t from,
          std::string_view detail = "") {
  // The size in bytes serves as a length in UTF-16 units because the names used here are ASCII.
  Json range = Range(line, from, line, from + static_cast<std::int64_t>(name.size()));
  return Symbol(name, kind, range, range, detail);
}

// The emoji is two UTF-16 units and four bytes: the ranges after it count units.
constexpr std::string_view kSort =
    "IMPORT Rect;\n"
    "IMPORT (* both *) Point,\n"
    "  TextConv;\n"
    "ALGDATA\n"
    "  n: INTEGER;\n"
    "\n"
    "(* \xF0\x9F\x98\x80 *) OUTPUT [5] Swap (i, j: INTEGER; READONLY p: Point.T [Point.ToText]);\n"
    "FEEDBACK Pick (x: REAL [ ]);\n"
    "UPDATE Tick\n"
    ";\n";

TEST(DocumentSymbols, TheImportsTheAlgDataSectionAndEachEventWithItsArguments) {
  Json expected = Json::array({
      Symbol(
          "IMPORT", 3, Range(0, 0, 2, 11), Range(0, 0, 0, 6), "",
          Json::array({Name("Rect", 2, 0, 7), Name("Point", 2, 1, 18), Name("TextConv", 2, 2, 2)})),
      Symbol("ALGDATA", 23, Range(3, 0, 4, 13), Range(3, 0, 3, 7), ""),
      Symbol("Swap", 24, Range(6, 9, 6, 77), Range(6, 20, 6, 24), "output event, priority 5",
             Json::array({Name("i", 13, 6, 26, "VALUE INTEGER [Fmt.Int]"),
                          Name("j", 13, 6, 29, "VALUE INTEGER [Fmt.Int]"),
                          Name("p", 13, 6, 50, "READONLY Point.T [Point.ToText]")})),
      Symbol("Pick", 24, Range(7, 0, 7, 28), Range(7, 9, 7, 13), "feedback event, priority 1",
             Json::array({Name("x", 13, 7, 15, "VALUE REAL [ ]")})),
      Symbol("Tick", 24, Range(8, 0, 9, 1), Range(8, 7, 8, 11), "update event, priority 1"),
  });
  EXPECT_EQ(Symbols(kEvents, kSort), expected);
}

// What stands before the error is whole; the declaration being written is
// left out until it parses.
TEST(DocumentSymbols, OfAFileThatDoesNotParseTheDeclarationsBeforeTheError) {
  struct Case {
    std::string name;
    std::string text;
    Json expected;
  };
  // In the first case B breaks off where its type should stand, so neither B nor the C behind it
  // is listed. In the second the blank line has already ended the ALGDATA section when the stray
  // word comes, so the section is whole. In the third the error lies in A itself, and B is not
  // listed although nothing is wrong with it.
  const Case cases[] = {
      {"an unfinished event after others",
       "IMPORT Rect;\nOUTPUT A (x: INTEGER);\nOUTPUT B (y: \nUPDATE C;\n",
       Json::array(
           {Symbol("IMPORT", 3, Range(0, 0, 0, 12), Range(0, 0, 0, 6), "",
                   Json::array({Name("Rect", 2, 0, 7)})),
            Symbol("A", 24, Range(1, 0, 1, 22), Range(1, 7, 1, 8), "output event, priority 1",
                   Json::array({Name("x", 13, 1, 10, "VALUE INTEGER [Fmt.Int]")}))})},
      {"the ALGDATA section before a stray word", "ALGDATA\n  n: INTEGER;\n\nstray\n",
       Json::array({Symbol("ALGDATA", 23, Range(0, 0, 1, 13), Range(0, 0, 0, 7), "")})},
      {"an error in the first declaration", "OUTPUT A (x: Point.T);\nOUTPUT B;\n", Json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Symbols(kEvents, c.text), c.expected);
  }
}

TEST(DocumentSymbols, NoneForATemplate) {
  // A template is answered with an empty result and not with an error, which Symbols would report.
  EXPECT_EQ(Symbols("file:///work/mine/IE.i3", "#{\n#(_EVENT_)\n#}\n"), Json::array());
}

TEST(DocumentSymbols, AreDeclared) {
  // Id 0 is the answer to initialize. Editors go by the capabilities in it and do not ask for
  // symbols unless this one is set.
  Json capabilities = AnswerTo(Converse(Session({})), 0)["result"]["capabilities"];
  EXPECT_EQ(capabilities["documentSymbolProvider"], true);
}

}  // namespace
}  // namespace tessel::lsp
