// Completion through the protocol, as an editor asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LspClient.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kEvents = "file:///work/Sort.evt";
constexpr std::string_view kTemplate = "file:///work/mine/AlgClass.i3";

Json Completed(std::string_view uri, std::string_view text, Utf16Position at) {
  return ResultAt("textDocument/completion", uri, text, at);
}

// The labels are compared as whole vectors, so the order here has to be that of
// kDeclarationKeywords.
const std::vector<std::string> kAllKeywords = {"IMPORT",    "ALGDATA", "OUTPUT",
                                               "PROCEDURE", "UPDATE",  "FEEDBACK"};
// What is left of the keywords from kFirstEventKeyword on: index 2 drops IMPORT and ALGDATA, which
// may not follow an ALGDATA section or an event.
const std::vector<std::string> kEventKeywords = {"OUTPUT", "PROCEDURE", "UPDATE", "FEEDBACK"};
// AddTypes offers these in the order of kDefaultPrintProcs. The second test picks items by index
// and counts on it: Text.T is at 6, and the first imported interface comes at 8, after all the
// types.
const std::vector<std::string> kTypes = {"INTEGER",  "BOOLEAN",  "CARDINAL", "REAL",
                                         "LONGREAL", "EXTENDED", "Text.T",   "TEXT"};
// Six names for eight types, because AddPrintProcs lists a procedure only at the first type that
// has it: Fmt.Int serves INTEGER and CARDINAL, TextConv.Encode serves Text.T and TEXT.
const std::vector<std::string> kPrintProcs = {"Fmt.Int",      "ParloFmt.Bool", "ParloFmt.Real",
                                              "Fmt.LongReal", "Fmt.Extended",  "TextConv.Encode"};
// Offered only where the "#" is the first character of its line; even a space before it rules them
// out.
const std::vector<std::string> kLineDirectives = {"#{_OUTPUT", "#{_UPDATE", "#{_FEEDBACK",
                                                  "#{",        "#}",        "#|"};
// These may stand anywhere in a line. TemplateItems keeps those that start with what is already
// written, so "#(_ARG" keeps "#(_ARGSTR_)" but not "#(_NONULL_ARGSTR_)", where ARG comes later.
const std::vector<std::string> kPlaceholders = {
    "#(_ALGNAME_)",     "#(_VIEWNAME_)",       "#(_IMPORTS_)",        "#(_EVENT_)",
    "#(_EVENTSTYLE_)",  "#(_ARGSTR_)",         "#(_NONULL_ARGSTR_)",  "#(_SEMI_ARGSTR_)",
    "#(_ARGSTR_SEMI_)", "#(_ARGTYPES_)",       "#(_COMMA_ARGTYPES_)", "#(_SPACED_ARGTYPES_)",
    "#(_ARGNAMES_)",    "#(_COMMA_ARGNAMES_)", "#(_ARGNAME_)",        "#(_ARGTYPE_)",
    "#(_ARGFMT_)",      "#(_EVENTPRIO_)",      "#(_ALGDATA_)",        "#(_ARGMODE_)"};

// Takes the first list by value, so that the shared constants stay as they are. The second list
// goes last, as imports do after the built-in names.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each case: the text, the cursor, every label offered in order, and the
// start of the text that each item replaces, up to the cursor.
TEST(Completion, OffersWhatMayStandAtTheCursor) {
  struct Case {
    std::string name;
    std::string_view uri;
    std::string text;
    Utf16Position cursor;
    std::vector<std::string> labels;
    // Left at its default where no labels are expected, since it is compared only item by item.
    Utf16Position from;
  };
  // In an event file the word begun does not narrow the list: "UP" still gets all four event
  // keywords, and only the replaced range shows that it was seen. In "OUTPUT B (y: Fmt." the word
  // starts at character 13 and includes the dot, so the range runs from 13 to 17. A space after a
  // word finishes it: "[Fm" still gets print procedures, while "[P " gets nothing. In the UTF-16
  // case INT starts at character 24 but at byte 27, so a mix-up of the two units would move the
  // range.
  const Case cases[] = {
      {"an empty file", kEvents, "", {0, 0}, kAllKeywords, {0, 0}},
      {"after the imports", kEvents, "IMPORT Rect;\n", {1, 0}, kAllKeywords, {1, 0}},
      {"a keyword begun after an event", kEvents, "OUTPUT A;\nUP", {1, 2}, kEventKeywords, {1, 0}},
      {"after the ALGDATA section",
       kEvents,
       "ALGDATA\n  n: INTEGER;\n\n",
       {3, 0},
       kEventKeywords,
       {3, 0}},
      {"the cursor inside a file that goes on",
       kEvents,
       "IMPORT Rect;\n\nOUTPUT A;\n",
       {1, 0},
       kAllKeywords,
       {1, 0}},
      {"a type after the colon, the imports as interfaces",
       kEvents,
       "IMPORT Rect, Point;\nOUTPUT Move (from: ",
       {1, 19},
       Joined(kTypes, {"Rect.", "Point."}),
       {1, 19}},
      {"a type begun in a file that does not parse, with an unfinished import list",
       kEvents,
       "IMPORT Rect, ;\nIMPORT Point\nOUTPUT A (x: Te\n)))) ;;\n",
       {2, 15},
       Joined(kTypes, {"Rect.", "Point."}),
       {2, 13}},
      {"no interfaces from an IMPORT after the events, which cannot stand there",
       kEvents,
       "OUTPUT A;\nIMPORT Late;\nOUTPUT B (x: ",
       {2, 13},
       kTypes,
       {2, 13}},
      {"after an unfinished declaration the next is read as one",
       kEvents,
       "IMPORT Rect;\nOUTPUT A (x: INTEGER\nOUTPUT B (y: Fmt.",
       {2, 17},
       Joined(kTypes, {"Rect."}),
       {2, 13}},
      {"a type in the second group",
       kEvents,
       "OUTPUT A (READONLY a, b: INTEGER [Fmt.Int]; c:",
       {0, 46},
       kTypes,
       {0, 46}},
      {"a mode at the start of a group",
       kEvents,
       "OUTPUT M (REA",
       {0, 13},
       {"VALUE", "READONLY"},
       {0, 10}},
      {"a mode after a group",
       kEvents,
       "OUTPUT M (a: INTEGER; ",
       {0, 22},
       {"VALUE", "READONLY"},
       {0, 22}},
      {"print procedures in brackets",
       kEvents,
       "IMPORT Point;\nOUTPUT M (p: Point.T [",
       {1, 22},
       Joined(kPrintProcs, {"Point."}),
       {1, 22}},
      {"a print procedure begun",
       kEvents,
       "OUTPUT M (p: INTEGER [Fm",
       {0, 24},
       kPrintProcs,
       {0, 22}},
      {"nothing among the argument names", kEvents, "OUTPUT M (a, ", {0, 13}, {}, {}},
      {"nothing for the event's name", kEvents, "OUTPUT ", {0, 7}, {}, {}},
      {"nothing after a print procedure", kEvents, "OUTPUT M (p: T [P ", {0, 18}, {}, {}},
      {"nothing after a word that begins no declaration", kEvents, "output ", {0, 7}, {}, {}},
      {"nothing in a comment, which (*) leaves open",
       kEvents,
       "(*) OUTPUT A (x: ",
       {0, 17},
       {},
       {}},
      {"comments nest", kEvents, "(* (* *) *) OUTPUT A (x: ", {0, 25}, kTypes, {0, 25}},
      {"nothing in the ALGDATA text", kEvents, "ALGDATA\n  n: ", {1, 5}, {}, {}},
      // The emoji is two UTF-16 units and four bytes, the é one unit and two.
      {"characters before the cursor count in UTF-16",
       kEvents,
       "(* \xF0\x9F\x98\x80 \xC3\xA9 *) OUTPUT A (x: INT",
       {0, 27},
       kTypes,
       {0, 24}},
      {"a placeholder begun",
       kTemplate,
       "#(_ALGNAME_)\n  x#(_ARG",
       {1, 9},
       {"#(_ARGSTR_)", "#(_ARGSTR_SEMI_)", "#(_ARGTYPES_)", "#(_ARGNAMES_)", "#(_ARGNAME_)",
        "#(_ARGTYPE_)", "#(_ARGFMT_)", "#(_ARGMODE_)"},
       {1, 3}},
      {"a placeholder right after another",
       kTemplate,
       "#(_ALGNAME_)#(_E",
       {0, 16},
       {"#(_EVENT_)", "#(_EVENTSTYLE_)", "#(_EVENTPRIO_)"},
       {0, 12}},
      {"a loop at a line's start",
       kTemplate,
       "#(_ALGNAME_)\n#{",
       {1, 2},
       {"#{_OUTPUT", "#{_UPDATE", "#{_FEEDBACK", "#{"},
       {1, 0}},
      {"no loop inside a line", kTemplate, "#(_ALGNAME_)\n x#{", {1, 4}, {}, {}},
      {"every directive at a line's start",
       kTemplate,
       "#(_ALGNAME_)\n#",
       {1, 1},
       Joined(kLineDirectives, kPlaceholders),
       {1, 0}},
      {"the placeholders alone inside a line",
       kTemplate,
       "#(_ALGNAME_)\n  #",
       {1, 3},
       kPlaceholders,
       {1, 2}},
      {"nothing without a #", kTemplate, "#(_ALGNAME_)\n  x", {1, 3}, {}, {}},
      {"nothing in a file of neither kind",
       "file:///work/notes.txt",
       "OUTPUT A (x: ",
       {0, 13},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json items = Completed(c.uri, c.text, c.cursor);
    // An ASSERT leaves the whole test, so the cases after a failing one do not run; the EXPECTs
    // below let them go on.
    ASSERT_TRUE(items.is_array()) << items;
    std::vector<std::string> labels;
    for (const Json& item : items) {
      labels.push_back(item["label"]);
      // The label is also the text inserted, so an interface comes with its dot, as in "Rect.",
      // ready for the name after it.
      EXPECT_EQ(item["textEdit"]["newText"], item["label"]);
      // The range ends at the cursor even where the file goes on after it, so text behind the
      // cursor is kept. The parentheses around the Json keep the commas in its braces from
      // splitting the macro's arguments.
      EXPECT_EQ(item["textEdit"]["range"],
                (Json{{"start", ToJson(c.from)}, {"end", ToJson(c.cursor)}}))
          << item["label"];
    }
    // For the cases that expect nothing this is the check that counts, as the loop above has no
    // items to look at.
    EXPECT_EQ(labels, c.labels);
  }
}

// Each kind of item, whole.
TEST(Completion, ItemsSayWhatTheyAre) {
  struct Case {
    std::string name;
    std::string_view uri;
    std::string text;
    Utf16Position cursor;
    // The item's place in the whole list offered, so a new entry in one of the tables can shift
    // it.
    std::size_t index;
    Json item;  // without its textEdit
  };
  // The kinds are written as plain numbers, so a changed value in ItemKind shows up here. For
  // CARDINAL, Fmt.Int is preselected although INTEGER is the first type it serves, because every
  // type of a procedure is compared with the group's. The other procedure must lack the
  // "preselect" key altogether: whole objects are compared, so a false value would fail too.
  const Case cases[] = {
      {"a keyword",
       kEvents,
       "",
       {0, 0},
       1,
       {{"label", "ALGDATA"},
        {"kind", 14},
        {"detail", "the algorithm's data, up to a blank line"}}},
      {"a mode",
       kEvents,
       "OUTPUT A (",
       {0, 10},
       1,
       {{"label", "READONLY"}, {"kind", 14}, {"detail", "passes the group's arguments READONLY"}}},
      {"a built-in type",
       kEvents,
       "OUTPUT A (x: ",
       {0, 13},
       6,
       {{"label", "Text.T"},
        {"kind", 7},
        {"detail", "a built-in type, printed with TextConv.Encode by default"}}},
      {"an imported interface",
       kEvents,
       "IMPORT Rect;\nOUTPUT A (x: ",
       {1, 13},
       8,
       {{"label", "Rect."}, {"kind", 9}, {"detail", "an interface that the file imports"}}},
      {"the default print procedure of the group's type, preselected",
       kEvents,
       "OUTPUT A (x: CARDINAL [",
       {0, 23},
       0,
       {{"label", "Fmt.Int"},
        {"kind", 3},
        {"detail", "the default print procedure of INTEGER, CARDINAL"},
        {"preselect", true}}},
      {"another print procedure",
       kEvents,
       "OUTPUT A (x: CARDINAL [",
       {0, 23},
       5,
       {{"label", "TextConv.Encode"},
        {"kind", 3},
        {"detail", "the default print procedure of Text.T, TEXT"}}},
      {"a line directive",
       kTemplate,
       "#(_ALGNAME_)\n#}",
       {1, 2},
       0,
       {{"label", "#}"},
        {"kind", 15},
        {"detail", "line directive"},
        {"documentation",
         {{"kind", "markdown"},
          {"value",
           "Ends the body of the innermost loop. Only at a line's start, with a loop open."}}}}},
      {"a placeholder",
       kTemplate,
       "#(_ALGNAME_)\n#(_EVENTP",
       {1, 9},
       0,
       {{"label", "#(_EVENTPRIO_)"},
        {"kind", 6},
        {"detail", "placeholder"},
        {"documentation",
         {{"kind", "markdown"},
          {"value", "Writes the event's priority, one digit. Inside an event loop."}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json items = Completed(c.uri, c.text, c.cursor);
    // Checked before the index is used, because indexing a Json array past its end would add nulls
    // instead of failing.
    ASSERT_GT(items.size(), c.index) << items;
    Json item = items[c.index];
    // The first test compares the edits, so only the remaining keys are compared here.
    item.erase("textEdit");
    EXPECT_EQ(item, c.item);
  }
}

TEST(Completion, NeedsAPosition) {
  // The document is opened first and the request names it, so that the position is the only thing
  // it lacks. The code -32602 is JSON-RPC's for invalid params.
  Json ask = Request(1, "textDocument/completion", {{"textDocument", {{"uri", kEvents}}}});
  Json answer = AnswerTo(Converse(Session({Opened(kEvents, ""), ask})), 1);
  EXPECT_EQ(answer["error"], (Json{{"code", -32602}, {"message", "no position"}}));
}

TEST(Completion, IsDeclaredWithTheCharactersThatAskForIt) {
  // Request 0 is the one whose answer holds the server's capabilities, so a session with no
  // further messages is enough.
  Json capabilities = AnswerTo(Converse(Session({})), 0)["result"]["capabilities"];
  // Each character leads to a place where items are offered: "(" to a group's mode, ":" to a type,
  // "[" to a print procedure, "#" to a directive, and "." continues a name such as "Fmt.". The
  // array is compared in order.
  EXPECT_EQ(capabilities["completionProvider"],
            (Json{{"triggerCharacters", {".", "#", "[", ":", "("}}}));
}

}  // namespace
}  // namespace tessel::lsp
