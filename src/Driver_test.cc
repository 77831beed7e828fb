#include "Driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "DriverRun.h"
#include "FakeFileLayer.h"
#include "TemplateBundle.h"
#include "WorkLists.h"

namespace tessel {
namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::StartsWith;

// Every template name that a work list can ask for.
const std::vector<std::string> kAllTemplates = {"AlgClass.i3",
                                                "AlgClass.m3",
                                                "ViewClass.i3",
                                                "ViewClass.m3",
                                                "IE.i3",
                                                "IE.m3",
                                                "IE3D.i3",
                                                "IE3D.m3",
                                                "DataView.i3",
                                                "DataView.m3",
                                                "TranscriptView.i3",
                                                "TranscriptView.m3",
                                                "TranscriptView.lay",
                                                "EventData.lay",
                                                "ViewClass3D.i3",
                                                "ViewClass3D.m3",
                                                "ParloView.i3",
                                                "ParloView.m3",
                                                "Parlo3DView.i3",
                                                "Parlo3DView.m3",
                                                "LineoView.i3",
                                                "LineoView.m3"};

bool IsViewTemplate(const std::string& name) {
  return name.starts_with("Parlo") || name.starts_with("Lineo");
}

// A template that tells in its output which template, algorithm and view made it.
std::string SignatureTemplate(const std::string& name) {
  return name + ":#(_ALGNAME_)" + (IsViewTemplate(name) ? ":#(_VIEWNAME_)" : "");
}

class FakeTexts final : public NamedTexts {
 public:
  std::map<std::string, std::string, std::less<>> texts;
  std::vector<std::string> lookedUp;

  std::optional<std::string_view> LookUp(std::string_view name) override {
    lookedUp.emplace_back(name);
    auto it = texts.find(name);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
};

constexpr char kEvents[] = "OUTPUT Swap (i, j: INTEGER);\n";

// A driver world: input files Sort.evt and Bad.evt, every template built in and
// in directory T.
struct World {
  FakeFileSystem fs;
  FakeTexts builtins;

  World() {
    fs.files["Sort.evt"] = kEvents;
    fs.files["Bad.evt"] = "bogus";
    for (const std::string& name : kAllTemplates) {
      builtins.texts[name] = SignatureTemplate(name);
      fs.files["T/" + name] = SignatureTemplate(name);
    }
  }

  std::optional<Fatal> Run(const std::vector<std::string>& args) {
    return RunDriver(args, fs, builtins);
  }

  std::vector<std::string> Created() const {
    std::vector<std::string> created;
    for (const std::string& entry : fs.log) {
      if (entry.starts_with("write ")) created.push_back(entry.substr(6));
    }
    return created;
  }
};

struct Output {
  std::string name;
  std::string templateName;
};

std::vector<Output> Outputs(const std::string& prefix, const std::vector<std::string>& templates) {
  std::vector<Output> outputs;
  for (const std::string& name : templates) outputs.push_back({prefix + name, name});
  return outputs;
}

std::vector<std::string> Names(const std::vector<Output>& outputs) {
  std::vector<std::string> names;
  for (const Output& output : outputs) names.push_back(output.name);
  return names;
}

std::vector<Output> ThreeDOutputs(const std::string& alg) {
  std::vector<Output> outputs = Outputs(alg, kDefaultTemplates);
  outputs[4].templateName = "IE3D.i3";
  outputs[5].templateName = "IE3D.m3";
  outputs.push_back({alg + "3DViewClass.i3", "ViewClass3D.i3"});
  outputs.push_back({alg + "3DViewClass.m3", "ViewClass3D.m3"});
  return outputs;
}

// Names a parameterised case after its label.
template <typename Case>
std::string LabelOf(const testing::TestParamInfo<Case>& param) {
  return param.param.label;
}

struct WorkListCase {
  const char* label;
  std::vector<std::string> args;
  std::string inputPath;
  std::string algName;
  std::string viewName;
  std::vector<Output> outputs;
};

void PrintTo(const WorkListCase& c, std::ostream* os) {
  *os << c.label;
}

class WorkListTest : public testing::TestWithParam<WorkListCase> {};

// The input is opened and closed before the first output, then each output is
// created and closed in work-list order, holding its own template's expansion.
TEST_P(WorkListTest, WritesTheListedOutputsInOrder) {
  const WorkListCase& c = GetParam();
  World world;
  world.fs.files[c.inputPath] = kEvents;
  ASSERT_EQ(world.Run(c.args), std::nullopt);

  std::vector<std::string> log = {"read " + c.inputPath, "close " + c.inputPath};
  for (const Output& output : c.outputs) {
    log.push_back("write " + output.name);
    log.push_back("close " + output.name);
    std::string expected = output.templateName + ":" + c.algName;
    if (IsViewTemplate(output.templateName)) expected += ":" + c.viewName;
    EXPECT_EQ(world.fs.files[output.name], expected) << output.name;
  }
  EXPECT_THAT(world.fs.log, ElementsAreArray(log));
}

INSTANTIATE_TEST_SUITE_P(
    Driver, WorkListTest,
    testing::Values(
        WorkListCase{
            "Default", {"Sort"}, "Sort.evt", "Sort", "", Outputs("Sort", kDefaultTemplates)},
        WorkListCase{"ExtensionGiven",
                     {"Sort.evt"},
                     "Sort.evt",
                     "Sort",
                     "",
                     Outputs("Sort", kDefaultTemplates)},
        WorkListCase{"ThreeD", {"-3D", "Sort"}, "Sort.evt", "Sort", "", ThreeDOutputs("Sort")},
        WorkListCase{
            "ThreeDAfterInput", {"Sort", "-3D"}, "Sort.evt", "Sort", "", ThreeDOutputs("Sort")},
        WorkListCase{"Parlo",
                     {"-Parlo", "views/Fancy.prl", "Sort"},
                     "Sort.evt",
                     "Sort",
                     "Fancy",
                     Outputs("SortFancy", {"ParloView.i3", "ParloView.m3"})},
        WorkListCase{"Parlo3D",
                     {"-Parlo3D", "Cube.prl", "Sort"},
                     "Sort.evt",
                     "Sort",
                     "Cube",
                     Outputs("SortCube", {"Parlo3DView.i3", "Parlo3DView.m3"})},
        WorkListCase{"Lineo",
                     {"-Lineo", "Draw", "Sort"},
                     "Sort.evt",
                     "Sort",
                     "Draw",
                     Outputs("SortDraw", {"LineoView.i3", "LineoView.m3"})},
        WorkListCase{"ThreeDClearsTheView",
                     {"-Parlo", "Fancy.prl", "-3D", "Sort"},
                     "Sort.evt",
                     "Sort",
                     "",
                     ThreeDOutputs("Sort")},
        WorkListCase{"ViewReplacesThreeD",
                     {"-3D", "-Lineo", "Fancy", "Sort"},
                     "Sort.evt",
                     "Sort",
                     "Fancy",
                     Outputs("SortFancy", {"LineoView.i3", "LineoView.m3"})},
        WorkListCase{"OptionNameAsViewFile",
                     {"-Parlo", "-3D", "Sort"},
                     "Sort.evt",
                     "Sort",
                     "-3D",
                     Outputs("Sort-3D", {"ParloView.i3", "ParloView.m3"})},
        WorkListCase{"OutputsGoToTheCurrentDirectory",
                     {"dir/Sort"},
                     "dir/Sort.evt",
                     "Sort",
                     "",
                     Outputs("Sort", kDefaultTemplates)},
        WorkListCase{"LeadingDotIsNoExtension",
                     {".evt"},
                     ".evt.evt",
                     ".evt",
                     "",
                     Outputs(".evt", kDefaultTemplates)},
        WorkListCase{"TrailingDotIsAnEmptyExtension",
                     {"Sort."},
                     "Sort..evt",
                     "Sort.",
                     "",
                     Outputs("Sort.", kDefaultTemplates)}),
    LabelOf<WorkListCase>);

// The directory is taken as written, so an option name after -templates is a
// directory; an empty one is the current directory.
TEST(DriverTemplateDirectory, ReadsEveryTemplateFromTheJoinedPathAndNeverTheBuiltins) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"T", "T/"}, {"T/", "T/"}, {"-3D", "-3D/"}, {"", ""}};
  for (const auto& [dir, prefix] : cases) {
    SCOPED_TRACE("directory \"" + dir + "\"");
    World world;
    for (const std::string& name : kDefaultTemplates) {
      world.fs.files[prefix + name] = "dir " + name;
    }
    ASSERT_EQ(world.Run({"-templates", dir, "Sort"}), std::nullopt);
    EXPECT_THAT(world.Created(), ElementsAreArray(Names(Outputs("Sort", kDefaultTemplates))));
    EXPECT_EQ(world.fs.files["SortIE.i3"], "dir IE.i3");
    EXPECT_THAT(world.builtins.lookedUp, IsEmpty());
  }
}

// Every template is read before the first output is created, once per input.
TEST(DriverTemplateDirectory, FetchesTheTemplatesBeforeCreatingAnyOutput) {
  World world;
  ASSERT_EQ(world.Run({"-templates", "T", "-Lineo", "D", "Sort"}), std::nullopt);
  EXPECT_THAT(
      world.fs.log,
      ElementsAreArray<std::string>(
          {"read Sort.evt", "close Sort.evt", "read T/LineoView.i3", "close T/LineoView.i3",
           "read T/LineoView.m3", "close T/LineoView.m3", "write SortDLineoView.i3",
           "close SortDLineoView.i3", "write SortDLineoView.m3", "close SortDLineoView.m3"}));
}

TEST(DriverTemplateDirectory, ReadsTemplatesAgainForEveryInputFile) {
  World world;
  world.fs.files["Heap.evt"] = kEvents;
  ASSERT_EQ(world.Run({"-templates", "T", "-Parlo", "F", "Sort", "Heap"}), std::nullopt);
  EXPECT_EQ(std::ranges::count(world.fs.log, std::string("read T/ParloView.i3")), 2);
  EXPECT_EQ(world.fs.files["HeapFParloView.m3"], "ParloView.m3:Heap:F");
}

TEST(DriverInputs, ASecondMalformedInputCreatesNothingAndLeavesTheFirstComplete) {
  World world;
  std::optional<Fatal> fatal = world.Run({"-Parlo", "F", "Sort", "Bad"});
  ASSERT_TRUE(fatal);
  EXPECT_THAT(fatal->message, StartsWith("file Bad.evt, line 1: "));
  EXPECT_FALSE(fatal->toStderr);
  EXPECT_THAT(world.Created(),
              ElementsAreArray<std::string>({"SortFParloView.i3", "SortFParloView.m3"}));
  EXPECT_EQ(world.fs.files["SortFParloView.m3"], "ParloView.m3:Sort:F");
  EXPECT_EQ(world.fs.log.back(), "read Bad.evt");
}

TEST(DriverInputs, TheSameLastComponentTwiceOverwritesTheOutputs) {
  World world;
  world.fs.files["a/Sort.evt"] = "OUTPUT First;\n";
  world.fs.files["b/Sort.evt"] = "OUTPUT Second;\n";
  world.builtins.texts["LineoView.i3"] = "#{\n#(_EVENT_)\n#}\n";
  ASSERT_EQ(world.Run({"-Lineo", "V", "a/Sort", "b/Sort"}), std::nullopt);
  EXPECT_THAT(world.Created(),
              ElementsAreArray<std::string>({"SortVLineoView.i3", "SortVLineoView.m3",
                                             "SortVLineoView.i3", "SortVLineoView.m3"}));
  EXPECT_EQ(world.fs.files["SortVLineoView.i3"], "Second\n");
}

// The output of the pair whose template is missing exists and is empty; the
// earlier ones are complete and the later ones never created.
TEST(DriverTemplates, AMissingTemplateLeavesTheCurrentOutputEmpty) {
  for (bool fromDirectory : {false, true}) {
    SCOPED_TRACE(fromDirectory ? "directory" : "built in");
    World world;
    std::vector<std::string> args = {"Sort"};
    if (fromDirectory) {
      world.fs.files.erase("T/IE.i3");
      args = {"-templates", "T", "Sort"};
    } else {
      world.builtins.texts.erase("IE.i3");
    }
    std::optional<Fatal> fatal = world.Run(args);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->message, fromDirectory ? "unable to open input file: T/IE.i3"
                                            : "unable to find template IE.i3");
    std::vector<Output> outputs = Outputs("Sort", kDefaultTemplates);
    outputs.resize(5);
    EXPECT_THAT(world.Created(), ElementsAreArray(Names(outputs)));
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(world.fs.files[outputs[i].name], outputs[i].templateName + ":Sort");
    }
    EXPECT_EQ(world.fs.files.at("SortIE.i3"), "");
  }
}

TEST(DriverTemplates, PassesTheViewNameToTheTemplate) {
  World world;
  world.builtins.texts["Parlo3DView.i3"] = "#(_ALGNAME_)/#(_VIEWNAME_)View";
  ASSERT_EQ(world.Run({"-Parlo3D", "dir/Cube.a.prl", "Sort"}), std::nullopt);
  EXPECT_EQ(world.fs.files["SortCube.aParlo3DView.i3"], "Sort/Cube.aView");
}

struct FailureCase {
  const char* label;
  std::vector<std::string> args;
  std::function<void(World&)> arrange;
  std::string message;
  bool toStderr = false;
  bool opensNothing = false;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

void NoFault(World&) {}

FakeFileSystem::Fault Fault(IoStatus status) {
  return {status, {"Input/output error"}, 0};
}

class DriverFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(DriverFailureTest, EndsTheRunWithItsMessage) {
  const FailureCase& c = GetParam();
  World world;
  c.arrange(world);
  std::optional<Fatal> fatal = world.Run(c.args);
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->message, c.message);
  EXPECT_EQ(fatal->toStderr, c.toStderr);
  if (c.opensNothing) {
    EXPECT_THAT(world.fs.log, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, DriverFailureTest,
    testing::Values(
        FailureCase{"TemplatesLast",
                    {"Sort", "-templates"},
                    NoFault,
                    "missing directory after \"-templates\"",
                    false,
                    true},
        FailureCase{"TemplatesAlone",
                    {"-templates"},
                    NoFault,
                    "missing directory after \"-templates\"",
                    false,
                    true},
        FailureCase{"ParloLast", {"-Parlo"}, NoFault, "missing file after \"-Parlo\"", false, true},
        FailureCase{
            "Parlo3DLast", {"-Parlo3D"}, NoFault, "missing file after \"-Parlo3D\"", false, true},
        FailureCase{
            "LineoLast", {"-3D", "-Lineo"}, NoFault, "missing file after \"-Lineo\"", false, true},
        FailureCase{"NoArguments", {}, NoFault, "no input files specified", false, true},
        FailureCase{"OptionsOnly",
                    {"-3D", "-templates", "T", "-Parlo", "Sort"},
                    NoFault,
                    "no input files specified",
                    false,
                    true},
        FailureCase{"CapitalExtension",
                    {"Sort.EVT"},
                    [](World& w) { w.fs.files["Sort.EVT"] = kEvents; },
                    "input file has unrecognized extension: Sort.EVT",
                    false,
                    true},
        FailureCase{"OtherExtension",
                    {"dir/Sort.txt"},
                    [](World& w) { w.fs.files["dir/Sort.txt"] = kEvents; },
                    "input file has unrecognized extension: dir/Sort.txt",
                    false,
                    true},
        FailureCase{"UnknownDashArgumentIsAnInput",
                    {"-3d"},
                    NoFault,
                    "unable to open input file: -3d.evt",
                    false,
                    true},
        FailureCase{"InputUnopenable",
                    {"Sort"},
                    [](World& w) { w.fs.unopenable.insert("Sort.evt"); },
                    "unable to open input file: Sort.evt",
                    false,
                    true}),
    LabelOf<FailureCase>);

INSTANTIATE_TEST_SUITE_P(
    Files, DriverFailureTest,
    testing::Values(
        FailureCase{"InputCloseFails",
                    {"Sort"},
                    [](World& w) { w.fs.closeFaults["Sort.evt"] = Fault(IoStatus::Failed); },
                    "unable to close input file: Sort.evt"},
        FailureCase{"InputCloseInterrupted",
                    {"Sort"},
                    [](World& w) { w.fs.closeFaults["Sort.evt"] = Fault(IoStatus::Interrupted); },
                    "interrupted while closing input: Sort.evt"},
        FailureCase{"OutputUnopenable",
                    {"Sort"},
                    [](World& w) { w.fs.unopenable.insert("SortAlgClass.m3"); },
                    "unable to open output file: SortAlgClass.m3"},
        FailureCase{"WriteFails",
                    {"Sort"},
                    [](World& w) { w.fs.writeFaults["SortAlgClass.i3"] = Fault(IoStatus::Failed); },
                    "unable to write file SortAlgClass.i3"},
        FailureCase{
            "WriteInterrupted",
            {"Sort"},
            [](World& w) { w.fs.writeFaults["SortAlgClass.i3"] = Fault(IoStatus::Interrupted); },
            "interrupted while writing SortAlgClass.i3"},
        FailureCase{"OutputCloseFails",
                    {"Sort"},
                    [](World& w) { w.fs.closeFaults["SortAlgClass.i3"] = Fault(IoStatus::Failed); },
                    "unable to close output file: SortAlgClass.i3"},
        FailureCase{
            "OutputCloseInterrupted",
            {"Sort"},
            [](World& w) { w.fs.closeFaults["SortAlgClass.i3"] = Fault(IoStatus::Interrupted); },
            "interrupted while closing output: SortAlgClass.i3"}),
    LabelOf<FailureCase>);

INSTANTIATE_TEST_SUITE_P(
    Templates, DriverFailureTest,
    testing::Values(
        FailureCase{"NotBuiltIn",
                    {"-Parlo", "F", "Sort"},
                    [](World& w) { w.builtins.texts.erase("ParloView.m3"); },
                    "unable to find template ParloView.m3"},
        FailureCase{"NoFallbackToTheBuiltins",
                    {"-templates", "T/", "Sort"},
                    [](World& w) { w.fs.files.erase("T/AlgClass.i3"); },
                    "unable to open input file: T/AlgClass.i3"},
        FailureCase{"DirectoryReadFails",
                    {"-templates", "T", "Sort"},
                    [](World& w) { w.fs.readFaults["T/AlgClass.m3"] = Fault(IoStatus::Failed); },
                    "unable to read T/AlgClass.m3"},
        FailureCase{
            "DirectoryReadInterrupted",
            {"-templates", "T", "Sort"},
            [](World& w) { w.fs.readFaults["T/AlgClass.m3"] = Fault(IoStatus::Interrupted); },
            "interrupted while reading T/AlgClass.m3"},
        FailureCase{"DirectoryCloseFails",
                    {"-templates", "T", "Sort"},
                    [](World& w) { w.fs.closeFaults["T/IE.m3"] = Fault(IoStatus::Failed); },
                    "unable to close input file: T/IE.m3"},
        FailureCase{"DirectoryCloseInterrupted",
                    {"-templates", "T", "Sort"},
                    [](World& w) { w.fs.closeFaults["T/IE.m3"] = Fault(IoStatus::Interrupted); },
                    "interrupted while closing input: T/IE.m3"}),
    LabelOf<FailureCase>);

TEST(DriverFailure, AParseErrorNamesTheCompletedPath) {
  World world;
  world.fs.files["dir/Bad.evt"] = "OUTPUT ;";
  std::optional<Fatal> fatal = world.Run({"dir/Bad"});
  ASSERT_TRUE(fatal);
  EXPECT_THAT(fatal->message, StartsWith("file dir/Bad.evt, line 1: "));
  EXPECT_FALSE(fatal->toStderr);
  EXPECT_THAT(world.Created(), IsEmpty());
}

// A template's author sees where the expansion stopped.
TEST(DriverFailure, ATemplateFaultKeepsTheTextBeforeIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"before #(_ALGNAME_)\n#}\nafter\n", "bad template file"},
      {"before #(_ALGNAME_)\n$" + std::string(1025, 'x') + "\nafter\n",
       "imported interface name too long!"}};
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    World world;
    world.builtins.texts["AlgClass.m3"] = text;
    std::optional<Fatal> fatal = world.Run({"Sort"});
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->message, message);
    EXPECT_TRUE(fatal->toStderr);
    EXPECT_EQ(world.fs.files["SortAlgClass.m3"], "before Sort\n");
    EXPECT_EQ(world.fs.log.back(), "close SortAlgClass.m3");
    EXPECT_THAT(world.Created(),
                ElementsAreArray<std::string>({"SortAlgClass.i3", "SortAlgClass.m3"}));
  }
}

struct ConsoleCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

class DriverConsoleTest : public testing::TestWithParam<ConsoleCase> {};

// Help and version answer without touching a file; a mistyped option gets its
// usual line, then a hint on standard error.
TEST_P(DriverConsoleTest, PrintsExactlyThis) {
  const ConsoleCase& c = GetParam();
  World world;
  EXPECT_EQ(tessel::Run(c.args, world.fs, world.builtins), c.status);
  EXPECT_EQ(world.fs.out, c.out);
  EXPECT_EQ(world.fs.err, c.err);
  if (c.status == 0) {
    EXPECT_THAT(world.Created(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, DriverConsoleTest,
    testing::Values(
        ConsoleCase{"Help", {"Sort", "--help"}, 0, std::string(kUsage), ""},
        ConsoleCase{"ShortHelp", {"-h"}, 0, std::string(kUsage), ""},
        ConsoleCase{"Version", {"--version", "Bad"}, 0, "tessel " TESSEL_VERSION "\n", ""},
        ConsoleCase{"MistypedOption",
                    {"-parlo", "x.prl", "Sort"},
                    1,
                    "tessel: unable to open input file: -parlo.evt\n",
                    "tessel: hint: \"-parlo\" is not an option; tessel --help lists them\n"},
        ConsoleCase{"NoHintAfterTheEndOfOptions",
                    {"--", "-parlo"},
                    1,
                    "tessel: unable to open input file: -parlo.evt\n",
                    ""},
        ConsoleCase{"UnknownLongOption",
                    {"--frobnicate", "Sort"},
                    1,
                    "",
                    "tessel: unknown option \"--frobnicate\"; tessel --help lists the options\n"}),
    LabelOf<ConsoleCase>);

}  // namespace
}  // namespace tessel

namespace tessel {
namespace {

// Warnings go to standard error before any output exists; -Werror then ends
// the run with nothing written for that file.
TEST(DriverWarnings, PrintsEachWarningAndWithWerrorWritesNothing) {
  const std::string warning =
      "tessel: file Twice.evt, line 2: warning: event \"Swap\" makes TwiceIE.i3 declare \"Swap\" "
      "twice in one scope, where the output event Swap on line 1 makes it too: rename one of "
      "them\n";
  for (bool werror : {false, true}) {
    World world;
    world.fs.files["Twice.evt"] = "OUTPUT Swap;\nUPDATE Swap;\n";
    world.builtins.texts["IE.i3"] =
        "INTERFACE #(_ALGNAME_)IE;\n#{\nPROCEDURE #(_EVENT_) ();\n#}\nEND #(_ALGNAME_)IE.\n";
    std::vector<std::string> args = {"Sort", "Twice"};
    if (werror) args.insert(args.begin(), "-Werror");
    EXPECT_EQ(tessel::Run(args, world.fs, world.builtins), werror ? 1 : 0);
    EXPECT_EQ(world.fs.err,
              werror ? warning +
                           "tessel: warnings treated as errors (-Werror); nothing written for "
                           "Twice.evt\n"
                     : warning);
    EXPECT_EQ(world.fs.out, "");
    std::vector<std::string> created = world.Created();
    EXPECT_EQ(created.size(), werror ? 12u : 24u);
    EXPECT_THAT(created, testing::Each(testing::StartsWith(werror ? "Sort" : "")));
  }
}

TEST(DriverWarnings, AWarningWithoutALineNamesTheFileAlone) {
  World world;
  world.fs.files["1st.evt"] = "OUTPUT Swap;\n";
  world.builtins.texts["IE.i3"] = "INTERFACE #(_ALGNAME_)IE;\nEND #(_ALGNAME_)IE.\n";
  EXPECT_EQ(tessel::Run(std::vector<std::string>{"1st"}, world.fs, world.builtins), 0);
  EXPECT_EQ(
      world.fs.err,
      "tessel: file 1st.evt: warning: the algorithm name \"1st\" comes from the file name; it "
      "does not start with a letter, and 1stIE.i3 starts names with it: rename the file, for "
      "example to Alg1st.evt\n");
}

// Text after the blank line that ended ALGDATA was most likely meant for it.
TEST(DriverWarnings, ASyntaxErrorAfterAnAlgDataSectionGetsAHint) {
  World world;
  world.fs.files["Data.evt"] = "ALGDATA\n  a: INTEGER;\n\n  b: INTEGER;\nOUTPUT Swap;\n";
  world.fs.files["Later.evt"] = "ALGDATA\n  a: INTEGER;\n\nOUTPUT Swap;\n  b: INTEGER;\n";
  EXPECT_EQ(tessel::Run(std::vector<std::string>{"Data"}, world.fs, world.builtins), 1);
  EXPECT_EQ(world.fs.out,
            "tessel: file Data.evt, line 4: syntax error, expected OUTPUT, PROCEDURE, UPDATE, or "
            "FEEDBACK, but found <identifier> = \"b\"\n");
  EXPECT_EQ(world.fs.err,
            "tessel: hint: the blank line 3 ended the ALGDATA section, so what follows it is read "
            "as events; if it belongs to the section, remove that blank line\n");
  World later;
  later.fs.files["Later.evt"] = world.fs.files["Later.evt"];
  EXPECT_EQ(tessel::Run(std::vector<std::string>{"Later"}, later.fs, later.builtins), 1);
  EXPECT_EQ(later.fs.err, "");
}

}  // namespace
}  // namespace tessel
