// Hovers through the protocol, as an editor asks for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LspClient.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kEvents = "file:///work/Sort.evt";
constexpr std::string_view kTemplate = "file:///work/mine/AlgClass.i3";

constexpr std::string_view kSort =
    "IMPORT Rect;\n"
    "OUTPUT [5] Swap (i, j: INTEGER; READONLY r: Rect.T [Rect.ToText]);\n"
    "FEEDBACK Pick (x: REAL [ ]);\n";

Json Hovered(std::string_view uri, std::string_view text, Utf16Position at) {
  return ResultAt("textDocument/hover", uri, text, at);
}

Json RangeOn(std::int64_t line, std::int64_t from, std::int64_t to) {
  return {{"start", ToJson({line, from})}, {"end", ToJson({line, to})}};
}

// The whole hover of an event: for each unit that writes lines for it, those
// that name it, four at most, from the event's passes of the loops alone. So
// neither the ALGDATA text nor the lines of Picked are among them.
TEST(Hover, OnAnEventTheLinesThatTheUnitsWriteForIt) {
  constexpr std::string_view kText =
      "ALGDATA\n  lastPick: INTEGER;\n\nFEEDBACK Pick (x: REAL [ ]);\nUPDATE Picked;\n";
  Json hover = Hovered(kEvents, kText, {3, 10});
  EXPECT_EQ(hover["range"], RangeOn(3, 9, 13));
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  EXPECT_EQ(hover["contents"]["value"],
            "feedback event `Pick`, priority 1\n"
            "\n`SortAlgClass.i3`\n```\nfePick ( x: REAL);\n```\n"
            "\n`SortAlgClass.m3`\n```\n"
            "    fePick := Pick;\n"
            "(* The default fePick method: the algorithm leaves the event\n"
            "PROCEDURE Pick (\n"
            "  END Pick;\n```\n"
            "\n`SortIE.i3`\n```\nPROCEDURE Pick (initiator: View.T; x: REAL)\n```\n"
            "\n`SortIE.m3`\n```\n"
            "  PickArgs = BRANDED REF RECORD\n"
            "      | PickArgs (varPickArgs) => <*NOWARN*>\n"
            "        alg.fePick(\n"
            "          varPickArgs.x\n...\n```\n");
}

TEST(Hover, OnAnOutputEventTheUnitsOfTheWorkList) {
  Json hover = Hovered(kEvents, kSort, {1, 11});
  EXPECT_EQ(hover["range"], RangeOn(1, 11, 15));
  std::string value = hover["contents"]["value"];
  std::vector<std::string> units;  // each named on a line of its own after a blank one
  for (std::size_t at = value.find("\n\n`"); at != std::string::npos;
       at = value.find("\n\n`", at + 1)) {
    units.push_back(value.substr(at + 3, value.find('`', at + 3) - at - 3));
  }
  EXPECT_EQ(units, (std::vector<std::string>{
                       "SortAlgClass.i3", "SortAlgClass.m3", "SortViewClass.i3", "SortViewClass.m3",
                       "SortIE.i3", "SortIE.m3", "SortTranscriptView.m3", "SortEventData.lay"}));
  EXPECT_TRUE(
      value.starts_with("output event `Swap`, priority 5\n\n`SortAlgClass.i3`\n```\n"
                        "stopAtSwap: BOOLEAN := TRUE;\nwaitAtSwap: CARDINAL := 1;\n"
                        "ctOfSwap: CARDINAL := 0;\n```\n"))
      << value;
  EXPECT_NE(
      value.find("\n`SortIE.i3`\n```\n"
                 "PROCEDURE Swap (initiator: Algorithm.T; i, j: INTEGER; READONLY r: Rect.T)\n"
                 "```\n"),
      std::string::npos)
      << value;
  EXPECT_EQ(value.find("Pick"), std::string::npos) << value;
}

TEST(Hover, OnAnArgumentItsTypeAndPrintProcedure) {
  struct Case {
    std::string name;
    Utf16Position at;
    Json range;
    std::string value;
  };
  const Case cases[] = {
      {"the default of its type",
       {1, 20},
       RangeOn(1, 20, 21),
       "`j: INTEGER`, an argument of `Swap`\n\n"
       "printed with `Fmt.Int`, the default print procedure of `INTEGER`\n"},
      {"its own, READONLY",
       {1, 41},
       RangeOn(1, 41, 42),
       "`READONLY r: Rect.T`, an argument of `Swap`\n\nprinted with `Rect.ToText`\n"},
      {"none, although its type has a default",
       {2, 15},
       RangeOn(2, 15, 16),
       "`x: REAL`, an argument of `Pick`\n\nprinted as it is: `[ ]` names no print procedure\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json hover = Hovered(kEvents, kSort, c.at);
    EXPECT_EQ(hover["range"], c.range);
    EXPECT_EQ(hover["contents"], (Json{{"kind", "markdown"}, {"value", c.value}}));
  }
}

TEST(Hover, NothingWhereNoNameIsOrTheFileDoesNotParse) {
  EXPECT_EQ(Hovered(kEvents, kSort, {1, 2}), nullptr);   // OUTPUT
  EXPECT_EQ(Hovered(kEvents, kSort, {1, 15}), nullptr);  // just after Swap
  EXPECT_EQ(Hovered(kEvents, kSort, {1, 24}), nullptr);  // INTEGER
  EXPECT_EQ(Hovered(kEvents, std::string(kSort) + "UPDATE (", {1, 12}), nullptr);
}

TEST(Hover, OnADirectiveWhatItWritesAndWhereItMayStand) {
  constexpr std::string_view kText =
      "MODULE #(_ALGNAME_)#(_VIEWNAME_);\n"
      "#{_Output is the plain loop #(_EVENT_)\n"
      "  #(_EVENT_) #(_NOTHING_)\n"
      "#}\n";
  struct Case {
    std::string name;
    Utf16Position at;
    Json range;  // null for no hover
    std::string value;
  };
  const Case cases[] = {
      {"a placeholder",
       {2, 5},
       RangeOn(2, 2, 12),
       "`#(_EVENT_)`, a placeholder\n\nWrites the event's name. Inside an event loop.\n"},
      {"the first character of a placeholder right after another",
       {0, 19},
       RangeOn(0, 19, 32),
       "`#(_VIEWNAME_)`, a placeholder\n\nWrites the view name of `-Parlo`, `-Parlo3D` or "
       "`-Lineo`; nothing in the other sets. Anywhere.\n"},
      {"a line directive that letters glued to it do not change",
       {1, 1},
       RangeOn(1, 0, 2),
       "`#{`, a line directive\n\nOutside a loop, loops over all events; inside an event loop, "
       "over the current event's arguments. The body ends at its `#}`. Only at a line's start.\n"},
      {"the comment after a line directive", {1, 30}, nullptr, ""},
      {"a marker of no directive", {2, 16}, nullptr, ""},
      {"text", {0, 2}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json hover = Hovered(kTemplate, kText, c.at);
    if (c.range.is_null()) {
      EXPECT_EQ(hover, nullptr);
      continue;
    }
    EXPECT_EQ(hover["range"], c.range);
    EXPECT_EQ(hover["contents"], (Json{{"kind", "markdown"}, {"value", c.value}}));
  }
}

TEST(Hover, IsDeclared) {
  EXPECT_EQ(AnswerTo(Converse(Session({})), 0)["result"]["capabilities"]["hoverProvider"], true);
}

}  // namespace
}  // namespace tessel::lsp
