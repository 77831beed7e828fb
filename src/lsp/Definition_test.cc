#include <gtest/gtest.h>

#include "Driver.h"
#include "LspClient.h"
#include "lsp/Uri.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kEvents =
    "IMPORT Rect;\n"
    "OUTPUT Start (n: INTEGER);\n"
    "OUTPUT [5] Swap (i, j: INTEGER);\n"
    "FEEDBACK Pick (x, y: REAL);\n"
    "UPDATE ReSwap;\n";  // whose declarations hold "Swap" too

// The two templates of the view set, small enough to read the lines they make.
constexpr std::string_view kInterface =
    "INTERFACE #(_ALGNAME_)#(_VIEWNAME_)ParloView;\n"
    "#{_OUTPUT\n"
    "PROCEDURE #(_EVENT_) (#(_ARGSTR_));\n"
    "#}\n"
    "END #(_ALGNAME_)#(_VIEWNAME_)ParloView.\n";
constexpr std::string_view kModule =
    "MODULE #(_ALGNAME_)#(_VIEWNAME_)ParloView;\n"
    "#{\n"
    "  (* #(_EVENT_) *)\n"
    "  oe#(_EVENT_) (#(_ARGSTR_));\n"
    "#}\n"
    "BEGIN\n"
    "END #(_ALGNAME_)#(_VIEWNAME_)ParloView.\n";

constexpr std::string_view kCommands = R"([{
  "directory": "/p/build", "file": "/p/Sort.evt",
  "arguments": ["tessel", "-templates", "../t", "-Parlo", "Fancy.prl", "-o", "views", "/p/Sort.evt"],
  "outputs": ["/p/build/views/SortFancyParloView.i3", "/p/build/views/SortFancyParloView.m3"]}])";

constexpr std::string_view kSort = "file:///p/Sort.evt";
constexpr std::string_view kUnitI3 = "file:///p/build/views/SortFancyParloView.i3";
constexpr std::string_view kUnitM3 = "file:///p/build/views/SortFancyParloView.m3";
constexpr std::string_view kTemplateI3 = "file:///p/t/ParloView.i3";
constexpr std::string_view kTemplateM3 = "file:///p/t/ParloView.m3";

void MakeUnits(std::vector<std::string> args, FakeFileSystem& fs) {
  ASSERT_EQ(tessel::Run(args, fs, TemplateBundle::Get()), 0) << fs.err;
  fs.out.clear();
  fs.log.clear();
}

// A project whose build makes the view's units in /p/build/views, and a run
// of the program that made them from the events.
void Project(FakeFileSystem& fs, std::string_view events = kEvents) {
  fs.files["/p/Sort.evt"] = events;
  fs.files["/p/t/ParloView.i3"] = kInterface;
  fs.files["/p/t/ParloView.m3"] = kModule;
  fs.files["/p/build/tessel_commands.json"] = kCommands;
  fs.directories.insert("/p/build/views");
  MakeUnits({"-templates", "/p/t", "-Parlo", "Fancy.prl", "-o", "/p/build/views", "/p/Sort.evt"},
            fs);
}

Json Location(std::string_view uri, int line, int from, int to) {
  return {{"uri", uri},
          {"range",
           {{"start", {{"line", line}, {"character", from}}},
            {"end", {{"line", line}, {"character", to}}}}}};
}

Json DefinitionAt(std::string_view uri, int line, int character) {
  return RequestAt(2, "textDocument/definition", uri, {line, character});
}

// What the server answers at the position of the open document.
Json Answer(FakeFileSystem& fs, std::vector<Json> opened, Json ask) {
  opened.push_back(std::move(ask));
  fs.out.clear();
  Exchange exchange = Converse(Session(std::move(opened)), fs);
  EXPECT_EQ(exchange.err, "");
  return AnswerTo(exchange, 2)["result"];
}

TEST(Definition, IsOffered) {
  Exchange exchange = Converse(Session({}));
  EXPECT_EQ(AnswerTo(exchange, 0)["result"]["capabilities"]["definitionProvider"], true);
}

TEST(Definition, FromAnEventToItsDeclarationsInTheBuildsUnits) {
  struct Case {
    std::string name;
    int line, character;
    std::vector<Json> locations;  // not a Json: one braced location would be taken for it
  };
  const Case cases[] = {
      {"an output event's name", 2, 11, {Location(kUnitI3, 2, 10, 14), Location(kUnitM3, 4, 2, 8)}},
      {"just after the name", 2, 15, {Location(kUnitI3, 2, 10, 14), Location(kUnitM3, 4, 2, 8)}},
      {"an argument", 2, 20, {Location(kUnitI3, 2, 10, 14), Location(kUnitM3, 4, 2, 8)}},
      {"a feedback event, which only the module declares", 3, 10, {Location(kUnitM3, 6, 2, 8)}},
      {"a keyword", 2, 3, {}},
      {"an import", 0, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    Project(fs);
    EXPECT_EQ(Answer(fs, {Opened(kSort, kEvents)}, DefinitionAt(kSort, c.line, c.character)),
              Json(c.locations));
  }
}

// The units on disk were made before an event was added above Swap: Swap is
// found where they have it, the new event in none of them, and a unit that
// is not on disk is left out.
TEST(Definition, FromAnEventIntoUnitsMadeFromAnOlderText) {
  const std::string edited = "IMPORT Rect;\nOUTPUT New;\n" + std::string(kEvents.substr(13));
  FakeFileSystem fs;
  Project(fs);
  EXPECT_EQ(Answer(fs, {Opened(kSort, edited)}, DefinitionAt(kSort, 3, 12)),
            (Json{Location(kUnitI3, 2, 10, 14), Location(kUnitM3, 4, 2, 8)}));
  EXPECT_EQ(Answer(fs, {Opened(kSort, edited)}, DefinitionAt(kSort, 1, 8)), Json::array());
  fs.files.erase("/p/build/views/SortFancyParloView.i3");
  EXPECT_EQ(Answer(fs, {Opened(kSort, edited)}, DefinitionAt(kSort, 3, 12)),
            Json::array({Location(kUnitM3, 4, 2, 8)}));
}

TEST(Definition, FromALineOfAUnitToItsTemplateLineAndEvent) {
  struct Case {
    std::string name;
    std::string_view unit;
    int line;
    Json locations;
  };
  const Case cases[] = {
      {"a method of an event's pass",
       kUnitM3,
       4,
       {Location(kTemplateM3, 3, 0, 29), Location(kSort, 2, 11, 15)}},
      {"another line of the pass",
       kUnitM3,
       3,
       {Location(kTemplateM3, 2, 0, 18), Location(kSort, 2, 11, 15)}},
      {"a line of no event: the event file",
       kUnitM3,
       9,
       {Location(kTemplateM3, 5, 0, 5), Location(kSort, 0, 0, 0)}},
      {"the pass of an event declared last",
       kUnitM3,
       8,
       {Location(kTemplateM3, 3, 0, 29), Location(kSort, 4, 7, 13)}},
      {"the interface", kUnitI3, 1, {Location(kTemplateI3, 2, 0, 35), Location(kSort, 1, 7, 12)}},
      {"past the end", kUnitM3, 20, Json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    Project(fs);
    std::string path = PathOf(c.unit).value();
    EXPECT_EQ(Answer(fs, {Opened(c.unit, fs.files[path])}, DefinitionAt(c.unit, c.line, 3)),
              c.locations);
  }
}

// The event file as the editor has it: where it has moved the event, the
// line of the unit is found where the text makes it now; a line that the
// text no longer makes leads nowhere.
TEST(Definition, FromAUnitToTheOpenEventFile) {
  const std::string edited = "IMPORT Rect;\nOUTPUT New;\n" + std::string(kEvents.substr(13));
  FakeFileSystem fs;
  Project(fs);
  std::string unit = fs.files["/p/build/views/SortFancyParloView.m3"];
  EXPECT_EQ(Answer(fs, {Opened(kSort, edited), Opened(kUnitM3, unit)}, DefinitionAt(kUnitM3, 4, 3)),
            (Json{Location(kTemplateM3, 3, 0, 29), Location(kSort, 3, 11, 15)}));
  std::string renamed =
      "IMPORT Rect;\nOUTPUT Begin (n: INTEGER);\n" + std::string(kEvents.substr(40));
  EXPECT_EQ(
      Answer(fs, {Opened(kSort, renamed), Opened(kUnitM3, unit)}, DefinitionAt(kUnitM3, 2, 3)),
      Json::array());
}

// Without a build, the default units beside the event file, made from the
// built-in templates, which have no file to lead to.
TEST(Definition, TheUnitsBesideAnEventFileWithoutABuild) {
  constexpr std::string_view kQueue = "file:///q/Sort.evt";
  FakeFileSystem fs;
  fs.files["/q/Sort.evt"] = kEvents;
  fs.directories.insert("/q");
  MakeUnits({"-o", "/q", "/q/Sort.evt"}, fs);
  fs.files.erase("/q/SortTranscriptView.m3");
  EXPECT_EQ(Answer(fs, {Opened(kQueue, kEvents)}, DefinitionAt(kQueue, 2, 12)),
            (Json{Location("file:///q/SortViewClass.i3", 22, 4, 10),
                  Location("file:///q/SortViewClass.m3", 43, 10, 14),
                  Location("file:///q/SortIE.i3", 21, 10, 14),
                  Location("file:///q/SortIE.m3", 101, 10, 14)}));
  constexpr std::string_view kUnit = "file:///q/SortIE.i3";
  EXPECT_EQ(Answer(fs, {Opened(kUnit, fs.files["/q/SortIE.i3"])}, DefinitionAt(kUnit, 21, 0)),
            Json::array({Location(kQueue, 2, 11, 15)}));
  // A view's unit is told apart from the event file's name by its suffix.
  MakeUnits({"-Parlo", "Fancy.prl", "-o", "/q", "/q/Sort.evt"}, fs);
  constexpr std::string_view kView = "file:///q/SortFancyParloView.m3";
  Json answer =
      Answer(fs, {Opened(kView, fs.files["/q/SortFancyParloView.m3"])}, DefinitionAt(kView, 0, 0));
  EXPECT_EQ(answer, Json::array({Location(kQueue, 0, 0, 0)}));
}

}  // namespace
}  // namespace tessel::lsp
