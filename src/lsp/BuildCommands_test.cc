/*
 * Tests the reading of the build's commands at three levels. ParseBuildCommands and NormalPath are
 * called directly on tables of cases; a BuildCommands over a fake file system shows the search,
 * the lookups and the caching; and a whole protocol exchange shows that the options found reach
 * the diagnostics. Commands are compared as text through Described, so that a failing case prints
 * the difference in full.
 */
#include "lsp/BuildCommands.h"

#include <gtest/gtest.h>

#include "FakeFileLayer.h"
#include "LspClient.h"

namespace tessel::lsp {
namespace {

// A command on lines of its own: directory, file, units, view, templates,
// then each output.
std::string Described(const BuildCommand& command) {
  // The set of units appears as its number in the enumeration, so 2 is Parlo, and "-" stands for
  // an absent view or template directory. An output that is empty leaves a blank line, which keeps
  // its place in the list visible.
  std::string text = command.directory + "\n" + command.file + "\n" +
                     std::to_string(static_cast<int>(command.options.units)) + " " +
                     command.options.viewName.value_or("-") + " " +
                     command.options.templateDir.value_or("-") + "\n";
  for (const std::string& output : command.outputs) text += output + "\n";
  return text;
}

std::vector<std::string> Described(const std::vector<BuildCommand>& commands) {
  std::vector<std::string> described;
  for (const BuildCommand& command : commands) described.push_back(Described(command));
  return described;
}

// The parent of this path, /p/build, is what the cases below expect wherever a command gives no
// directory or a relative one.
constexpr std::string_view kJson = "/p/build/tessel_commands.json";

TEST(BuildCommands, ReadEveryUsableCommandAndSayWhyTheOthersAreSkipped) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> commands;
    std::vector<std::string> problems;
  };
  // Valid arguments for the malformed cases, so that the field under test is the only thing wrong
  // with an entry.
  const std::string kArgs = R"("arguments": ["tessel", "-Lineo", "Draw", "/p/Sort.evt"])";
  const std::string kLineo = "/p/build/SortDrawLineoView.i3\n/p/build/SortDrawLineoView.m3\n";
  // In the case with "../t", the directory normalizes to /p/build/views, so the templates are in
  // /p/build/t and "-o out" gives /p/build/views/out; the event file "x.evt" of the arguments
  // plays no part in the names. In the -3D case the two listed outputs come back in the order of
  // the work list, not of the JSON, with blank lines for the entries that are not listed. In the
  // last case the eleventh entry is sound and is still read after ten skipped ones, whose numbers
  // are their places in the array, counted from 1.
  const Case cases[] = {
      {"not JSON", "[{\"file\": ", {}, {"not a JSON array of commands; the default options apply"}},
      {"not an array",
       R"({"file": "/p/Sort.evt"})",
       {},
       {"not a JSON array of commands; the default options apply"}},
      {"an empty array", "[]", {}, {}},
      {"the arguments made absolute from the directory, the outputs worked out",
       R"([{"directory": "/p/build/./views/", "file": "../../events/Sort.evt",
            "arguments": ["tessel", "-templates", "../t", "-Parlo", "s/Fancy.prl", "-o", "out", "x.evt"]}])",
       {"/p/build/views\n/p/events/Sort.evt\n2 Fancy /p/build/t\n"
        "/p/build/views/out/SortFancyParloView.i3\n/p/build/views/out/SortFancyParloView.m3\n"},
       {}},
      {"a relative directory and none: from the file's directory",
       R"([{"directory": "gen", "file": "/p/Sort.evt", "arguments": ["tessel", "-3D", "/p/Sort.evt"],
            "outputs": ["a/SortIE.i3", "/q/SortAlgClass.i3"]},
           {"file": "Sort.evt", "arguments": ["tessel", "-Lineo", "Draw"]}])",
       {"/p/build/gen\n/p/Sort.evt\n1 - -\n/q/SortAlgClass.i3\n\n\n\n/p/build/gen/a/SortIE.i3\n"
        "\n\n\n\n\n\n\n\n\n",
        "/p/build\n/p/build/Sort.evt\n4 Draw -\n/p/build/SortDrawLineoView.i3\n"
        "/p/build/SortDrawLineoView.m3\n"},
       {}},
      {"missing and malformed fields",
       "[{" + kArgs + R"(},
         {"file": 7, )" +
           kArgs + R"(},
         {"file": "/p/Sort.evt"},
         {"file": "/p/Sort.evt", "arguments": []},
         {"file": "/p/Sort.evt", "arguments": ["tessel", 3]},
         {"directory": ["/p"], "file": "/p/Sort.evt", )" +
           kArgs + R"(},
         {"file": "/p/Sort.evt", "outputs": "/p/SortIE.i3", )" +
           kArgs + R"(},
         {"file": "/p/Sort.evt", "arguments": ["tessel", "-Parlo"]},
         {"file": "/p/Sort.evt", "arguments": ["tessel", "--fast", "/p/Sort.evt"]},
         7,
         {"file": "/p/Sort.evt", )" +
           kArgs + "}]",
       {"/p/build\n/p/Sort.evt\n4 Draw -\n" + kLineo},
       {"command 1 skipped: no \"file\" string", "command 2 skipped: no \"file\" string",
        "command 3 skipped: no \"arguments\" list of strings",
        "command 4 skipped: no \"arguments\" list of strings",
        "command 5 skipped: no \"arguments\" list of strings",
        "command 6 skipped: \"directory\" is not a string",
        "command 7 skipped: \"outputs\" is not a list of strings",
        "command 8 skipped: missing file after \"-Parlo\"",
        "command 9 skipped: unknown option \"--fast\"; tessel --help lists the options",
        "command 10 skipped: no \"file\" string"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    // Parsing needs no file system: the path only supplies the directory.
    std::vector<BuildCommand> commands = ParseBuildCommands(c.text, std::string(kJson), problems);
    EXPECT_EQ(Described(commands), c.commands);
    EXPECT_EQ(problems, c.problems);
  }
}

// The cases cover what is easy to break: a ".." that would climb above the root is dropped, one
// that climbs above a relative start is kept, and a path with no components left becomes "."
// rather than an empty string.
TEST(BuildCommands, NormalPaths) {
  struct Case {
    std::string path, directory, normal;
  };
  const Case cases[] = {
      {"/a//b/./c/", "", "/a/b/c"},
      {"/a/b/../../../c", "", "/c"},
      {"x/../y", "/d/e", "/d/e/y"},
      {"../x", "d", "x"},
      {"../../x", "d", "../x"},
      {"", "/d/", "/d"},
      {".", "", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalPath(c.path, c.directory), c.normal) << c.path << " in " << c.directory;
  }
}

// The extra arguments are pasted into the JSON list as they are, so they must start with a comma,
// as in , "-3D". No directory is given, which leaves that of the JSON file.
std::string CommandFor(std::string_view file, std::string_view more = "") {
  return "[{\"file\": \"" + std::string(file) + "\", \"arguments\": [\"tessel\"" +
         std::string(more) + "]}]";
}

TEST(BuildCommands, TheNearestFileHere_ThenInBuild_ThenAbove) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
    std::optional<std::string> nearest;
  };
  const Case cases[] = {
      {"none", {"/p/other.json"}, std::nullopt},
      {"here before build/",
       {"/p/src/tessel_commands.json", "/p/src/build/tessel_commands.json"},
       "/p/src/tessel_commands.json"},
      {"build/ before the directory above",
       {"/p/src/build/tessel_commands.json", "/p/tessel_commands.json"},
       "/p/src/build/tessel_commands.json"},
      {"above", {"/p/build/tessel_commands.json"}, "/p/build/tessel_commands.json"},
      {"not below", {"/p/src/x/tessel_commands.json"}, std::nullopt},
      {"at the root", {"/tessel_commands.json"}, "/tessel_commands.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    // An empty list is enough, since the search looks only at whether the file exists and does not
    // read it.
    for (const std::string& file : c.files) fs.files[file] = "[]";
    BuildCommands builds(fs);
    EXPECT_EQ(builds.NearestTo("/p/src/Sort.evt"), c.nearest);
    // A relative path finds nothing in any case, even where a file lies at the root.
    EXPECT_EQ(builds.NearestTo("src/Sort.evt"), std::nullopt);
  }
}

TEST(BuildCommands, FindTheCommandsOfAnEventFileATemplateAndAnOutput) {
  FakeFileSystem fs;
  fs.files["/p/build/tessel_commands.json"] = R"([
    {"directory": "/p/build", "file": "/p/Sort.evt", "arguments": ["tessel", "-templates", "/p/t", "/p/Sort.evt"]},
    {"directory": "/p/build", "file": "/p/Sort.evt", "arguments": ["tessel", "-Parlo", "F.prl", "-templates", "../t", "x"]},
    {"directory": "/p/build", "file": "/p/Other.evt", "arguments": ["tessel", "-o", "gen"]}
  ])";
  BuildCommands builds(fs);
  std::vector<BuildCommand> sort = builds.ForEventFile("/p/./Sort.evt");
  // The query's "/p/./Sort.evt" and the file's "/p/Sort.evt" meet once both are normal. The two
  // runs for Sort come back in the file's order, and the one for Other is left out.
  ASSERT_EQ(sort.size(), 2u);
  EXPECT_EQ(sort[0].options.units, UnitSet::Default);
  EXPECT_EQ(sort[1].options.viewName, "F");
  EXPECT_TRUE(builds.ForEventFile("/p/Queue.evt").empty());
  // A template that only the view set reads is the view's, one of both sets is both's.
  std::vector<BuildCommand> parlo = builds.ForTemplate("/p/t/ParloView.m3");
  ASSERT_EQ(parlo.size(), 1u);
  EXPECT_EQ(parlo[0].options.units, UnitSet::Parlo);
  // Both runs for Sort read from /p/t, one naming it outright and one as "../t" from /p/build, but
  // only the default set has IE.m3 in its work list.
  EXPECT_EQ(builds.ForTemplate("/p/t/IE.m3").size(), 1u);
  // The right name in the wrong directory matches no command.
  EXPECT_TRUE(builds.ForTemplate("/p/IE.m3").empty());
  // This command lists no outputs, so the path is worked out from "-o gen" under /p/build. The
  // search starts in /p/build/gen, which has no commands of its own, and finds the file one
  // directory up.
  std::optional<BuildCommands::Maker> maker = builds.MakerOf("/p/build/gen/OtherIE.m3");
  ASSERT_TRUE(maker);
  EXPECT_EQ(maker->command.file, "/p/Other.evt");
  // Counted from 0, as an index into both the outputs and the work list.
  EXPECT_EQ(maker->entry, 5u);
  // The commands are found from here too, but the run writes into gen and not beside the JSON
  // file.
  EXPECT_FALSE(builds.MakerOf("/p/build/OtherIE.m3"));
  EXPECT_EQ(fs.err, "");
}

// Outside the test because Clock is a plain function pointer: only a lambda without captures
// converts to one, and it can reach this variable without capturing it.
std::chrono::steady_clock::time_point now;

// The file is read again once kFresh has passed or after Forget, and its
// problems are told once for each text of it.
TEST(BuildCommands, KeepWhatTheyReadForAWhile) {
  FakeFileSystem fs;
  const std::string json = "/p/tessel_commands.json";
  fs.files[json] = CommandFor("/p/Sort.evt", R"(, "-3D")");
  BuildCommands builds(fs, [] { return now; });
  // Asks afresh on each call and returns the first command's set, or nothing where no command is
  // left.
  auto units = [&] {
    std::vector<BuildCommand> found = builds.ForEventFile("/p/Sort.evt");
    return found.empty() ? std::optional<UnitSet>() : found[0].options.units;
  };
  EXPECT_EQ(units(), UnitSet::ThreeD);
  fs.files[json] = CommandFor("/p/Sort.evt", R"(, "-Lineo", "L")");
  // One millisecond short of kFresh the old answer still stands; at exactly kFresh the age counts
  // as stale and the new text is read.
  now += BuildCommands::kFresh - std::chrono::milliseconds(1);
  EXPECT_EQ(units(), UnitSet::ThreeD);
  now += std::chrono::milliseconds(1);
  EXPECT_EQ(units(), UnitSet::Lineo);
  fs.files[json] = "[7]";
  // No time has passed since the last read, so the changed file goes unseen until Forget.
  EXPECT_EQ(units(), UnitSet::Lineo);
  builds.Forget();
  EXPECT_EQ(units(), std::nullopt);
  // The file is read again here, but its text is still "[7]", so the note is not printed a second
  // time and err below holds just one.
  now += BuildCommands::kFresh;
  EXPECT_EQ(units(), std::nullopt);
  EXPECT_EQ(fs.err,
            "tessel: note: /p/tessel_commands.json: command 1 skipped: no \"file\" string\n");
  // A file found is looked for again too.
  fs.files.erase(json);
  fs.files["/p/build/tessel_commands.json"] = CommandFor("/p/Sort.evt");
  // The search result is also kept: the file has moved to build/, yet the old path and its empty
  // list of commands are still used.
  EXPECT_EQ(units(), std::nullopt);
  builds.Forget();
  EXPECT_EQ(units(), UnitSet::Default);
}

// Through the protocol: the build's options decide what a document is told.
TEST(BuildCommands, GiveTheOptionsThatTheDiagnosticsComeFrom) {
  constexpr std::string_view kEvents = "file:///p/src/Sort.evt";
  constexpr std::string_view kTemplate = "file:///p/t/ParloView.i3";
  // Both commands run in /p/build, so "../src/Sort.evt" is the first document and "../t" is the
  // directory of the second.
  auto commands = [](std::string_view first, std::string_view second) {
    return "[{\"directory\": \"/p/build\", " + std::string(first) +
           "},\n{\"directory\": \"/p/build\", " + std::string(second) + "}]";
  };
  struct Case {
    std::string name;
    std::optional<std::string> commands;
    // Cases that expect nothing use Json::array(), because an empty pair of braces would make a
    // null, which does not equal an empty array.
    Json eventCodes;     // of the event file's diagnostics
    Json templateCodes;  // of the template's
    std::string err;
  };
  // With the view Fancy the run itself makes SortFancyParloView, so importing it is reported;
  // under the default options it is not. The template is told "no-view-name" unless a command that
  // reads it from /p/t gives a view: the -3D command names that directory, but its set does not
  // include ParloView.i3.
  const Case cases[] = {
      {"no build", std::nullopt, Json::array(), {"no-view-name"}, ""},
      {"the build's views",
       commands(
           R"("file": "../src/Sort.evt", "arguments": ["tessel", "-Parlo", "views/Fancy.prl"])",
           R"("file": "/p/Other.evt", "arguments": ["tessel", "-templates", "../t", "-Parlo", "P.prl"])"),
       {"generated-import"},
       Json::array(),
       ""},
      {"a view of another event file, and templates of a set without views",
       commands(R"("file": "/p/Other.evt", "arguments": ["tessel", "-Parlo", "Fancy.prl"])",
                R"("file": "/p/Other.evt", "arguments": ["tessel", "-templates", "../t", "-3D"])"),
       Json::array(),
       {"no-view-name"},
       ""},
      {"a file that is not JSON",
       "[",
       Json::array(),
       {"no-view-name"},
       "tessel: note: /p/build/tessel_commands.json: not a JSON array of commands; the default "
       "options apply\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    if (c.commands) fs.files["/p/build/tessel_commands.json"] = *c.commands;
    // Both documents are opened in one session and lead to the same JSON file, so the expected
    // note about a malformed file appears once, not once for each document.
    Exchange exchange = Converse(
        Session({Opened(kEvents, "IMPORT SortFancyParloView;\nOUTPUT Start (n: INTEGER);\n"),
                 Opened(kTemplate, "INTERFACE #(_ALGNAME_)#(_VIEWNAME_)ParloView;\n")}),
        fs);
    // Only the codes are compared, in the order in which they were published; the wording and the
    // places are left out.
    auto codes = [&](std::string_view uri) {
      Json found = Json::array();
      for (const Json& d : PublishedFor(exchange, uri)) found.push_back(d["code"]);
      return found;
    };
    EXPECT_EQ(codes(kEvents), c.eventCodes);
    EXPECT_EQ(codes(kTemplate), c.templateCodes);
    EXPECT_EQ(exchange.err, c.err);
  }
}

}  // namespace
}  // namespace tessel::lsp
