/*
 * Runs the driver over an in-memory file system and checks what it writes, prints and logs. A
 * World supplies event files and templates whose expansion names the template, algorithm and view
 * that made it, so an output's content shows where it came from. Tests arrange files and faults
 * first, then call RunDriver, which hands back the Fatal, or tessel::Run, which also prints it and
 * gives the exit status. The checks then read the fake's state: the files, the ordered log of
 * operations, and the two standard streams. Much rests on one protocol: outputs go to numbered
 * temporary files and are renamed together after the last one closes.
 */
#include "Driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "CpuSeconds.h"
#include "DriverRun.h"
#include "EventGen.h"
#include "FakeFileLayer.h"
#include "Generated.h"
#include "Template.h"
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

// Decided by prefix alone: ParloView, Parlo3DView and LineoView match, while ViewClass and
// ViewClass3D do not, although they have View in their names. The expected texts depend on this
// split, since only the matching templates get a view name in their signature.
bool IsViewTemplate(const std::string& name) {
  return name.starts_with("Parlo") || name.starts_with("Lineo");
}

// A template that tells in its output which template, algorithm and view made it.
std::string SignatureTemplate(const std::string& name) {
  // For ParloView.i3 this gives "ParloView.i3:#(_ALGNAME_):#(_VIEWNAME_)", which a run over Sort
  // with view F expands to "ParloView.i3:Sort:F". There is no line feed at the end, so the tests
  // can compare the whole file with one short string. The text is not Modula-3, which matters to
  // the tests that use --verify.
  return name + ":#(_ALGNAME_)" + (IsViewTemplate(name) ? ":#(_VIEWNAME_)" : "");
}

// Stands in for the built-in templates and remembers which names were asked for. Tests erase or
// replace entries before a run to make a template missing or faulty, and read the recorded names
// to show that a run with -templates left the built-in texts alone.
class FakeTexts final : public NamedTexts {
 public:
  // The transparent comparison std::less<> lets LookUp search with a string_view without building
  // a std::string first.
  std::map<std::string, std::string, std::less<>> texts;
  std::vector<std::string> lookedUp;

  std::optional<std::string_view> LookUp(std::string_view name) override {
    // Recorded before the search, so a name that is not found leaves a trace too. A fallback to
    // the built-in texts would show up here even if it failed.
    lookedUp.emplace_back(name);
    auto it = texts.find(name);
    if (it == texts.end()) return std::nullopt;
    // The view points into the string held by the map, so it stays valid only while that entry is
    // neither erased nor changed. The tests alter texts between runs, not during one.
    return it->second;
  }
};

// One well-formed event on one line. It brings no warning with the signature templates, so tests
// can expect an empty standard error.
constexpr char kEvents[] = "OUTPUT Swap (i, j: INTEGER);\n";

// A driver world: input files Sort.evt and Bad.evt, every template built in and
// in directory T.
struct World {
  // Tests reach into this directly: they put files in before the run and read the files, the log
  // and the captured streams after it.
  FakeFileSystem fs;
  FakeTexts builtins;

  World() {
    fs.files["Sort.evt"] = kEvents;
    fs.files["Bad.evt"] = "bogus";
    for (const std::string& name : kAllTemplates) {
      // The built-in text and the file in T are the same, so the outputs alone do not tell which
      // source was used. A test that cares about the source changes one of them, or looks at the
      // log or at lookedUp.
      builtins.texts[name] = SignatureTemplate(name);
      fs.files["T/" + name] = SignatureTemplate(name);
    }
  }

  // Returns the Fatal itself, without the "tessel: " prefix or the exit status, and std::nullopt
  // when the run succeeds. Tests that check the printed form call tessel::Run with fs and builtins
  // instead. Several runs on one World share its files, so the second starts from what the first
  // left.
  std::optional<Fatal> Run(const std::vector<std::string>& args) {
    return RunDriver(args, fs, builtins);
  }

  // The outputs in the order their files were begun, each under the name
  // that it takes once complete.
  std::vector<std::string> Created() const {
    // Built from the "write " entries, not from the renames, so a file that was begun and then
    // abandoned is included. Tests of failed runs need this: they show how far the run came even
    // though no output took its name. A file written twice appears twice.
    std::vector<std::string> created;
    for (const std::string& entry : fs.log) {
      if (!entry.starts_with("write ")) continue;
      auto target = fs.targetOf.find(entry.substr(6));
      // 6 is the length of "write ". For "write .SortIE.i3.5.tmp" the remainder is looked up in
      // targetOf and gives SortIE.i3; a file written under its own name has no entry there and is
      // listed as it stands.
      created.push_back(target == fs.targetOf.end() ? entry.substr(6) : target->second);
    }
    return created;
  }
};

// An expected output: the path it ends up at, and the template whose signature it must hold. The
// two are kept apart because -3D writes SortIE.i3 from IE3D.i3, so the template cannot be worked
// out from the file name.
struct Output {
  std::string name;
  std::string templateName;
};

// The prefix carries everything before the template name: a directory, the algorithm and the view.
// "out/SortF" with ParloView.i3 gives out/SortFParloView.i3. The order of the templates is kept,
// since the tests compare it with the order of writing.
std::vector<Output> Outputs(const std::string& prefix, const std::vector<std::string>& templates) {
  std::vector<Output> outputs;
  for (const std::string& name : templates) outputs.push_back({prefix + name, name});
  return outputs;
}

// Drops the template names, for comparisons with Created and with listings, which deal in paths
// alone.
std::vector<std::string> Names(const std::vector<Output>& outputs) {
  std::vector<std::string> names;
  for (const Output& output : outputs) names.push_back(output.name);
  return names;
}

// The work list of -3D: the default one with two entries fed from other templates and two more at
// the end. SortIE.i3 and SortIE.m3 keep their names but come from IE3D, and the added files are
// called Sort3DViewClass while their templates are called ViewClass3D.
std::vector<Output> ThreeDOutputs(const std::string& alg) {
  std::vector<Output> outputs = Outputs(alg, kDefaultTemplates);
  // Positions 4 and 5 are IE.i3 and IE.m3 in kDefaultTemplates. If that list is reordered, these
  // indices have to follow it, or the wrong outputs are expected to come from the 3D templates.
  outputs[4].templateName = "IE3D.i3";
  outputs[5].templateName = "IE3D.m3";
  outputs.push_back({alg + "3DViewClass.i3", "ViewClass3D.i3"});
  outputs.push_back({alg + "3DViewClass.m3", "ViewClass3D.m3"});
  return outputs;
}

// What the fake file system logs for a run that stages names in turn, from
// its first temporary file on, and then commits them.
std::string TemporaryOf(const std::string& name, std::size_t count) {
  // Without a slash rfind gives npos, the largest size_t, and adding 1 wraps it to 0, so the
  // directory part is empty. For "out/Sort.d" with count 13 the slash ends at 4 and the result is
  // out/.Sort.d.13.tmp. The temporary file lies in the directory of its target, and its name
  // begins with a dot.
  std::size_t slash = name.rfind('/') + 1;  // 0 without one
  return name.substr(0, slash) + "." + name.substr(slash) + "." + std::to_string(count) + ".tmp";
}

// Gives the log lines of a clean run's outputs. The counter runs on from one file to the next: for
// A and B, with first at 1, it yields write and close of .A.1.tmp, write and close of .B.2.tmp,
// and then both renames.
std::vector<std::string> StagedLog(const std::vector<std::string>& names, std::size_t first = 1) {
  std::vector<std::string> log;
  for (std::size_t i = 0; i < names.size(); ++i) {
    log.push_back("write " + TemporaryOf(names[i], first + i));
    log.push_back("close " + TemporaryOf(names[i], first + i));
  }
  // A separate loop, because no file takes its name until the last one has been closed. That order
  // is what lets a run that fails half way leave every earlier output of the event file untouched;
  // renaming each file right after its close would break the comparison.
  for (std::size_t i = 0; i < names.size(); ++i) {
    log.push_back("rename " + TemporaryOf(names[i], first + i) + " " + names[i]);
  }
  return log;
}

// Names a parameterised case after its label.
template <typename Case>
std::string LabelOf(const testing::TestParamInfo<Case>& param) {
  // GoogleTest builds the test's name from this, so labels must be unique within an instantiation
  // and consist of ASCII letters, digits and underscores.
  return param.param.label;
}

// One command line with what must follow from it. inputPath is the path the driver is expected to
// open, with .evt added where the argument lacks it; algName and viewName are the names that the
// signatures must show, and viewName stays empty for a work list without a view.
struct WorkListCase {
  const char* label;
  std::vector<std::string> args;
  std::string inputPath;
  std::string algName;
  std::string viewName;
  std::vector<Output> outputs;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would show the parameter as raw bytes.
void PrintTo(const WorkListCase& c, std::ostream* os) {
  *os << c.label;
}

class WorkListTest : public testing::TestWithParam<WorkListCase> {};

// The input is opened and closed before the first output, then each output is
// created and closed in work-list order, holding its own template's expansion;
// then they all take their names.
TEST_P(WorkListTest, WritesTheListedOutputsInOrder) {
  const WorkListCase& c = GetParam();
  World world;
  // Placed under the completed path, so the run succeeds only if the driver turns the argument
  // into exactly this name. "dir/Sort" must become dir/Sort.evt, and ".evt" must become .evt.evt.
  world.fs.files[c.inputPath] = kEvents;
  ASSERT_EQ(world.Run(c.args), std::nullopt);

  // The full expected log starts with the input, and StagedLog supplies the rest. Built-in
  // templates come from memory and leave no entry, so an extra read, or a write out of order,
  // makes the comparison fail.
  std::vector<std::string> log = {"read " + c.inputPath, "close " + c.inputPath};
  std::vector<std::string> staged = StagedLog(Names(c.outputs));
  log.insert(log.end(), staged.begin(), staged.end());
  for (const Output& output : c.outputs) {
    // For ParloView.i3 with Sort and Fancy this is "ParloView.i3:Sort:Fancy". An output that was
    // not written reads as an empty string through operator[] and so fails here as well.
    std::string expected = output.templateName + ":" + c.algName;
    if (IsViewTemplate(output.templateName)) expected += ":" + c.viewName;
    EXPECT_EQ(world.fs.files[output.name], expected) << output.name;
  }
  EXPECT_THAT(world.fs.log, ElementsAreArray(log));
}

// The cases pin down the naming rules. The last work-list option wins: -3D after -Parlo drops the
// view, and -Lineo after -3D replaces the 3D list. An option that needs a value takes the next
// argument whatever it looks like, so "-Parlo -3D" has a view called "-3D". A view file loses its
// directory and extension: views/Fancy.prl gives Fancy. An input loses its directory and its .evt:
// ".evt" is completed to .evt.evt and gives the algorithm name ".evt".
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
  // Each pair is the directory as given and the prefix that must result. A slash is added only
  // where one is needed: "T" and "T/" both lead to T/IE.i3, and the empty directory leads to plain
  // IE.i3 rather than /IE.i3.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"T", "T/"}, {"T/", "T/"}, {"-3D", "-3D/"}, {"", ""}};
  for (const auto& [dir, prefix] : cases) {
    SCOPED_TRACE("directory \"" + dir + "\"");
    World world;
    for (const std::string& name : kDefaultTemplates) {
      // These texts differ from the signatures that the builtins hold, so finding "dir IE.i3" in
      // an output proves which source was read. For T they replace the files that World put there.
      world.fs.files[prefix + name] = "dir " + name;
    }
    ASSERT_EQ(world.Run({"-templates", dir, "Sort"}), std::nullopt);
    EXPECT_THAT(world.Created(), ElementsAreArray(Names(Outputs("Sort", kDefaultTemplates))));
    EXPECT_EQ(world.fs.files["SortIE.i3"], "dir IE.i3");
    // Matching outputs alone would not rule out a look-up whose result was thrown away; the empty
    // record does.
    EXPECT_THAT(world.builtins.lookedUp, IsEmpty());
  }
}

// Every template is read before the first output is created, once per input.
TEST(DriverTemplateDirectory, FetchesTheTemplatesBeforeCreatingAnyOutput) {
  World world;
  ASSERT_EQ(world.Run({"-templates", "T", "-Lineo", "D", "Sort"}), std::nullopt);
  // The expected log holds the closing of both templates before the first write. If a template
  // were read only when its output is due, T/LineoView.m3 would appear after the write of the
  // first temporary file.
  std::vector<std::string> log = {"read Sort.evt",       "close Sort.evt",
                                  "read T/LineoView.i3", "close T/LineoView.i3",
                                  "read T/LineoView.m3", "close T/LineoView.m3"};
  std::vector<std::string> staged = StagedLog({"SortDLineoView.i3", "SortDLineoView.m3"});
  log.insert(log.end(), staged.begin(), staged.end());
  EXPECT_THAT(world.fs.log, ElementsAreArray(log));
}

TEST(DriverTemplateDirectory, ReadsTemplatesAgainForEveryInputFile) {
  World world;
  world.fs.files["Heap.evt"] = kEvents;
  ASSERT_EQ(world.Run({"-templates", "T", "-Parlo", "F", "Sort", "Heap"}), std::nullopt);
  // Two inputs share one work list, so a count of 2 means one read for each input; a run that kept
  // the texts would give 1. The checks for template warnings behave differently and happen once in
  // a run.
  EXPECT_EQ(std::ranges::count(world.fs.log, std::string("read T/ParloView.i3")), 2);
  // The algorithm name changes with the input while the view name stays the same for the whole
  // run.
  EXPECT_EQ(world.fs.files["HeapFParloView.m3"], "ParloView.m3:Heap:F");
}

TEST(DriverInputs, ASecondMalformedInputCreatesNothingAndLeavesTheFirstComplete) {
  World world;
  std::optional<Fatal> fatal = world.Run({"-Parlo", "F", "Sort", "Bad"});
  ASSERT_TRUE(fatal);
  EXPECT_THAT(fatal->message, StartsWith("file Bad.evt, line 1: "));
  // False means that the message belongs on standard output, where parse errors go.
  EXPECT_FALSE(fatal->toStderr);
  EXPECT_THAT(world.Created(),
              ElementsAreArray<std::string>({"SortFParloView.i3", "SortFParloView.m3"}));
  // The first event file's outputs were renamed into place before the second file was opened. The
  // guarantee of all or nothing covers one event file's outputs, not the whole run.
  EXPECT_EQ(world.fs.files["SortFParloView.m3"], "ParloView.m3:Sort:F");
  // The log ends at the read: a parse error ends the run without a logged close of the input, and
  // there are no temporary files to remove, because none had been begun for this file.
  EXPECT_EQ(world.fs.log.back(), "read Bad.evt");
}

TEST(DriverInputs, TheSameLastComponentTwiceOverwritesTheOutputs) {
  World world;
  world.fs.files["a/Sort.evt"] = "OUTPUT First;\n";
  world.fs.files["b/Sort.evt"] = "OUTPUT Second;\n";
  // The loop writes one line for each event, so the output names the event of the file that it was
  // made from. The loop's own lines leave nothing behind, which is why the result is exactly
  // "Second\n".
  world.builtins.texts["LineoView.i3"] = "#{\n#(_EVENT_)\n#}\n";
  ASSERT_EQ(world.Run({"-Lineo", "V", "a/Sort", "b/Sort"}), std::nullopt);
  EXPECT_THAT(world.Created(),
              ElementsAreArray<std::string>({"SortVLineoView.i3", "SortVLineoView.m3",
                                             "SortVLineoView.i3", "SortVLineoView.m3"}));
  // Output names drop the input's directory, so a/Sort and b/Sort lead to the same files. The
  // second set replaces the first: appending would leave "First\nSecond\n".
  EXPECT_EQ(world.fs.files["SortVLineoView.i3"], "Second\n");
}

// Whichever template is missing, the run stops at its output, and every file
// of the event file's outputs is as it was before the run: nothing is left
// half written and no temporary file stays behind.
TEST(DriverTemplates, AMissingTemplateLeavesEveryOutputAsItWas) {
  // Takes both template sources and each position in the default list in turn, 24 runs for the
  // list's 12 names. Removing the last template is the hard case, since eleven outputs have been
  // written by then and have to be discarded.
  for (bool fromDirectory : {false, true}) {
    for (std::size_t missing = 0; missing < kDefaultTemplates.size(); ++missing) {
      const std::string& name = kDefaultTemplates[missing];
      SCOPED_TRACE((fromDirectory ? "directory, " : "built in, ") + name);
      World world;
      std::vector<Output> outputs = Outputs("Sort", kDefaultTemplates);
      // Content from before the run makes an early rename visible: an output that had taken its
      // name would no longer read "old".
      for (const Output& output : outputs) world.fs.files[output.name] = "old";
      std::vector<std::string> args = {"Sort"};
      if (fromDirectory) {
        world.fs.files.erase("T/" + name);
        args = {"-templates", "T", "Sort"};
      } else {
        world.builtins.texts.erase(name);
      }
      std::optional<Fatal> fatal = world.Run(args);
      ASSERT_TRUE(fatal);
      // The two sources fail with different messages: a directory template is a file that cannot
      // be opened and is named by its joined path, while a built-in one is a name that cannot be
      // found.
      EXPECT_EQ(fatal->message, fromDirectory ? "unable to open input file: T/" + name
                                              : "unable to find template " + name);
      // Outputs are begun in order up to and including the one whose template is missing. With the
      // third template gone (missing is 2), three temporary files were begun and the fourth was
      // not.
      outputs.resize(missing + 1);
      EXPECT_THAT(world.Created(), ElementsAreArray(Names(outputs)));
      // Looks at the full list again, since outputs has been shortened; the files after the
      // missing template must be unchanged too.
      for (const Output& output : Outputs("Sort", kDefaultTemplates)) {
        EXPECT_EQ(world.fs.files[output.name], "old") << output.name;
      }
      EXPECT_THAT(world.fs.Temporaries(), IsEmpty());
    }
  }
}

TEST(DriverTemplates, PassesTheViewNameToTheTemplate) {
  World world;
  world.builtins.texts["Parlo3DView.i3"] = "#(_ALGNAME_)/#(_VIEWNAME_)View";
  ASSERT_EQ(world.Run({"-Parlo3D", "dir/Cube.a.prl", "Sort"}), std::nullopt);
  // Only the last extension and the directory are removed, so dir/Cube.a.prl gives the view name
  // Cube.a, both in the file name and in the text. Letters directly after a placeholder are copied
  // as they stand, so "View" follows the name without a gap.
  EXPECT_EQ(world.fs.files["SortCube.aParlo3DView.i3"], "Sort/Cube.aView");
}

// One way for a run to fail. message is compared whole and without the "tessel: " prefix; toStderr
// tells which stream it is meant for. opensNothing adds the claim that no operation was logged;
// when it is false, the log is simply not looked at.
struct FailureCase {
  const char* label;
  std::vector<std::string> args;
  // Called on the fresh World before the run. It must hold something callable, since an empty
  // std::function throws when called; cases that need no arrangement pass NoFault.
  std::function<void(World&)> arrange;
  std::string message;
  bool toStderr = false;
  bool opensNothing = false;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

void NoFault(World&) {}

// A fault with a fixed system reason, striking at position 0. The reason is present for an
// interruption as well, although the driver prints it only for a failure; the tests of the printed
// text depend on that difference.
FakeFileSystem::Fault Fault(IoStatus status) {
  return {status, {"Input/output error"}, 0};
}

// Has no state of its own. Several instantiations further down feed the same test body, so each
// needs a prefix that no other one for this fixture has.
class DriverFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(DriverFailureTest, EndsTheRunWithItsMessage) {
  const FailureCase& c = GetParam();
  World world;
  // Faults must be in place before the run, since the fake consults them while files are opened,
  // written and closed.
  c.arrange(world);
  std::optional<Fatal> fatal = world.Run(c.args);
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->message, c.message);
  EXPECT_EQ(fatal->toStderr, c.toStderr);
  // A failed open leaves no log entry, so this also holds for cases in which the first open is
  // what fails.
  if (c.opensNothing) {
    EXPECT_THAT(world.fs.log, IsEmpty());
  }
}

// Errors in the command line, and inputs that do not open. The messages here go to standard
// output, unlike a missing value after -o or --depfile, which goes to standard error. In
// OptionsOnly, -Parlo takes "Sort" as its view file, which leaves no input. The two extension
// cases put the file in place, so the refusal comes from its name and not from a failed open; the
// comparison heeds case, so .EVT is refused.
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

// Faults are keyed by the name that a file will take, not by its temporary name. Each operation
// has two messages, chosen by status: Failed gives "unable to" and Interrupted gives "interrupted
// while". Nothing is claimed about the log, since the input has been read by the time an output
// fails.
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

// NoFallbackToTheBuiltins removes the file only from T while the builtins still hold AlgClass.i3,
// so an error there proves that the directory is the sole source. The trailing slash of "T/" is
// not doubled in the message. The read and close faults show that template files get the same
// wording as event files.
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
  // OUTPUT without an event name. The argument was dir/Bad, and the message must show the path
  // that was opened, with its directory and the added extension.
  world.fs.files["dir/Bad.evt"] = "OUTPUT ;";
  std::optional<Fatal> fatal = world.Run({"dir/Bad"});
  ASSERT_TRUE(fatal);
  EXPECT_THAT(fatal->message, StartsWith("file dir/Bad.evt, line 1: "));
  EXPECT_FALSE(fatal->toStderr);
  EXPECT_THAT(world.Created(), IsEmpty());
}

// A template's author sees where the expansion stopped in the message, which
// names the template as the run found it; the files stay as they were.
TEST(DriverFailure, ATemplateFaultIsLocatedAndLeavesTheFilesAsTheyWere) {
  const std::string noLoop = "before #(_ALGNAME_)\n#}\nafter\n";
  // The list is closed, as a template's would be, so that no warning comes first.
  const std::string longName = "before #(_ALGNAME_)\n$" + std::string(1025, 'x') + "\nafter\n!\n";
  // The tail that both long-name messages share, with its closing parenthesis. The name has 1,025
  // characters, one more than the limit of 1,024, and the numbers are printed with a comma.
  const std::string tooLong = ": 1,025 characters, the limit is 1,024)";
  struct Case {
    std::vector<std::string> args;
    std::string text;
    std::string message;
  };
  // Each fault is tried with both sources. A built-in template is called "built-in AlgClass.m3"
  // and a directory one by its joined path, so an author can tell which text to edit.
  const Case cases[] = {
      {{"Sort"},
       noLoop,
       "bad template file built-in AlgClass.m3, line 2: \"#}\" with no loop open"},
      {{"-templates", "T", "Sort"},
       noLoop,
       "bad template file T/AlgClass.m3, line 2: \"#}\" with no loop open"},
      {{"Sort"},
       longName,
       "imported interface name too long! (built-in AlgClass.m3, line 2" + tooLong},
      {{"-templates", "T/", "Sort"},
       longName,
       "imported interface name too long! (T/AlgClass.m3, line 2" + tooLong},
  };
  for (const auto& [args, text, message] : cases) {
    SCOPED_TRACE(message);
    World world;
    // The same text goes into both places, so the arguments alone decide which source is met.
    // AlgClass.m3 is the second template of the list, so one good output is already complete when
    // the fault is found.
    world.builtins.texts["AlgClass.m3"] = text;
    world.fs.files["T/AlgClass.m3"] = text;
    world.fs.files["SortAlgClass.i3"] = "old";
    std::optional<Fatal> fatal = world.Run(args);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->message, message);
    // Faults in a template's text go to standard error, while a template that is missing is
    // reported on standard output.
    EXPECT_TRUE(fatal->toStderr);
    // SortAlgClass.i3 had been written and closed under its temporary name, but the renames come
    // after the last output, so the earlier content is still there.
    EXPECT_EQ(world.fs.files["SortAlgClass.i3"], "old");
    // count rather than operator[], which would insert the very file whose absence is being
    // checked.
    EXPECT_EQ(world.fs.files.count("SortAlgClass.m3"), 0u);
    EXPECT_THAT(world.fs.Temporaries(), IsEmpty());
    EXPECT_THAT(world.Created(),
                ElementsAreArray<std::string>({"SortAlgClass.i3", "SortAlgClass.m3"}));
  }
}

constexpr char kMisspelt[] = "x\n#(_EVNET_)\n";
constexpr char kMisspeltWarning[] =
    "tessel: file T/IE.m3, line 2: warning: \"#(_EVNET_)\" is not a placeholder and is copied as "
    "it stands; did you mean #(_EVENT_)?\n";

// A directory template is looked over once in the run, before the first output
// of the first input that uses it; its text still goes out as it stands.
TEST(DriverTemplateWarnings, WarnOncePerRunBeforeAnyOutput) {
  World world;
  world.fs.files["T/IE.m3"] = kMisspelt;
  world.fs.files["Heap.evt"] = kEvents;
  ASSERT_EQ(world.Run({"-templates", "T", "Sort", "Heap"}), std::nullopt);
  // Two inputs use T/IE.m3, and each reads it anew, but the warning appears once. An exact
  // comparison rules out both a repeat for Heap and any warning from the other templates.
  EXPECT_EQ(world.fs.err, kMisspeltWarning);
  EXPECT_EQ(world.fs.files["HeapIE.m3"], kMisspelt);
}

// The built-in templates are not looked over: their tests show them clean.
TEST(DriverTemplateWarnings, NoneForTheBuiltinTemplates) {
  World world;
  world.builtins.texts["IE.m3"] = kMisspelt;
  // With -Werror a single warning would end the run, so success shows that the misspelling in the
  // built-in text went unreported.
  ASSERT_EQ(world.Run({"-Werror", "Sort"}), std::nullopt);
  EXPECT_EQ(world.fs.err, "");
}

// The view name is known to the checks: without one, it writes nothing.
TEST(DriverTemplateWarnings, KnowWhetherTheRunHasAViewName) {
  // Both command lines run with a template in T that asks for the view name. Only the templates of
  // the chosen work list are looked over: under -3D the Parlo3DView.i3 prepared below brings no
  // warning, although it has the same line.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-templates", "T", "-3D", "Sort"},
        std::vector<std::string>{"-templates", "T", "-Parlo3D", "V", "Sort"}}) {
    World world;
    world.fs.files["T/ViewClass3D.i3"] = "x\n#(_VIEWNAME_)\n";
    world.fs.files["T/Parlo3DView.i3"] = "x\n#(_VIEWNAME_)\n";
    ASSERT_EQ(world.Run(args), std::nullopt);
    // args[2] is the option after "-templates" and "T". With -3D there is no view, so the
    // placeholder writes nothing and a warning says so; with -Parlo3D the name is V and standard
    // error stays empty.
    EXPECT_EQ(world.fs.err, args[2] == "-3D"
                                ? "tessel: file T/ViewClass3D.i3, line 2: warning: "
                                  "\"#(_VIEWNAME_)\" writes nothing here: only the units of "
                                  "-Parlo, -Parlo3D and -Lineo have a view name\n"
                                : "");
  }
}

// With -Werror the warnings stop the run before the input's first output.
TEST(DriverTemplateWarnings, WerrorStopsBeforeTheOutputsOfThatInput) {
  World world;
  // This is the second template of the -Lineo list. That no output is begun at all shows that the
  // whole list is looked over first, not each template just before its own output.
  world.fs.files["T/LineoView.m3"] = kMisspelt;
  std::optional<Fatal> fatal = world.Run({"-Werror", "-Lineo", "V", "-templates", "T", "Sort"});
  ASSERT_TRUE(fatal);
  // The warning comes back as the Fatal's message, without prefix or line feed. At this point
  // fs.err holds only the closing line, because RunDriver does not print its Fatal.
  EXPECT_EQ(fatal->message,
            "file T/LineoView.m3, line 2: warning: \"#(_EVNET_)\" is not a placeholder and is "
            "copied as it stands; did you mean #(_EVENT_)?");
  EXPECT_EQ(world.fs.err,
            "tessel: warnings treated as errors (-Werror); nothing written for Sort.evt\n");
  EXPECT_THAT(world.Created(), IsEmpty());
}

// The templates in the order of the work lists, each once.
std::vector<std::string> DumpedPaths(const std::string& dir) {
  std::vector<std::string> names = kDefaultTemplates;
  names.insert(names.end(), {"IE3D.i3", "IE3D.m3", "ViewClass3D.i3", "ViewClass3D.m3",
                             "ParloView.i3", "ParloView.m3", "Parlo3DView.i3", "Parlo3DView.m3",
                             "LineoView.i3", "LineoView.m3"});
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(dir + name);
  return paths;
}

// The dump needs no event file, makes its directory and lists each file on
// standard output as it is written.
TEST(DriverDumpTemplates, WritesAndListsEveryBuiltinTemplate) {
  for (const auto& [dir, prefix] :
       std::vector<std::pair<std::string, std::string>>{{"D", "D/"}, {"D/", "D/"}}) {
    SCOPED_TRACE("directory \"" + dir + "\"");
    World world;
    ASSERT_EQ(world.Run({"--dump-templates", dir}), std::nullopt);
    std::string listed;
    for (const std::string& path : DumpedPaths(prefix)) {
      listed += path + "\n";
      // Cutting off the prefix gives back the template's name. The dumped file must equal the
      // template with its placeholders unexpanded, since it is meant to be read again with
      // -templates.
      EXPECT_EQ(world.fs.files[path], SignatureTemplate(path.substr(prefix.size())));
    }
    EXPECT_EQ(world.fs.out, listed);
    EXPECT_EQ(world.fs.err, "");
    EXPECT_THAT(world.Created(), ElementsAreArray(DumpedPaths(prefix)));
    // The directory is made before any file is written, and its name is passed on as given, so
    // "D/" keeps its slash here even though the joined paths have just one.
    EXPECT_EQ(world.fs.log.front(), "mkdir " + dir);
  }
}

TEST(DriverDumpTemplates, AnExistingDirectoryIsUsedAndTheEventFilesThenRun) {
  World world;
  // A directory that exists is not an error; what the dump refuses is an existing file under the
  // name of a template.
  world.fs.directories.insert("D");
  // The value may be joined to the option with "=". With an input on the command line the run goes
  // on after the dump, and its templates are still the built-in ones, not those in D.
  ASSERT_EQ(world.Run({"--dump-templates=D", "-Lineo", "V", "Sort"}), std::nullopt);
  EXPECT_THAT(world.Created(), testing::Contains("D/LineoView.m3"));
  EXPECT_EQ(world.fs.files["SortVLineoView.m3"], "LineoView.m3:Sort:V");
}

// In each case the log must stay empty: names, texts and directory are checked before the first
// write. IE3D.m3 comes after a dozen templates in the dump's order, yet its existence prevents the
// first file too. Likewise LineoView.i3, last but one, is found to be missing before the directory
// is made. These messages go to standard error, since standard output carries the list of written
// files.
INSTANTIATE_TEST_SUITE_P(
    DumpTemplates, DriverFailureTest,
    testing::Values(
        FailureCase{"OneFileExists",
                    {"--dump-templates", "D"},
                    [](World& w) { w.fs.files["D/IE3D.m3"] = "mine"; },
                    "D/IE3D.m3 already exists; --dump-templates overwrites no template, so it "
                    "wrote nothing: name a directory without them",
                    true,
                    true},
        FailureCase{"ADirectoryStandsForAFile",
                    {"--dump-templates", "D"},
                    [](World& w) { w.fs.directories.insert("D/LineoView.m3"); },
                    "D/LineoView.m3 already exists; --dump-templates overwrites no template, so "
                    "it wrote nothing: name a directory without them",
                    true,
                    true},
        FailureCase{"DirectoryCannotBeMade",
                    {"--dump-templates", "D"},
                    [](World& w) { w.fs.unopenable.insert("D"); },
                    "unable to create directory D",
                    true,
                    true},
        FailureCase{"AFileStandsForTheDirectory",
                    {"--dump-templates", "D/E"},
                    [](World& w) { w.fs.files["D/E"] = ""; },
                    "unable to create directory D/E",
                    true,
                    true},
        FailureCase{"NotBuiltIn",
                    {"--dump-templates", "D"},
                    [](World& w) { w.builtins.texts.erase("LineoView.i3"); },
                    "unable to find template LineoView.i3",
                    true,
                    true},
        FailureCase{"NoValue",
                    {"--dump-templates"},
                    NoFault,
                    "missing directory after \"--dump-templates\"",
                    true,
                    true}),
    LabelOf<FailureCase>);

// A file that fails ends the dump on standard error, the files before it
// listed on standard output.
TEST(DriverDumpTemplates, AFileThatFailsEndsTheDump) {
  // written is how many paths must have been listed before the failure, which is the failing
  // template's position in DumpedPaths: 4 for IE.i3, 5 for IE.m3.
  struct Case {
    std::function<void(FakeFileSystem&)> arrange;
    std::size_t written;
    std::string message;
    std::string note = "";  // the system's reason, after the message
  };
  const Case cases[] = {
      {[](FakeFileSystem& fs) { fs.unopenable.insert("D/IE.i3"); }, 4,
       "unable to open output file: D/IE.i3", "D/IE.i3: Permission denied"},
      {[](FakeFileSystem& fs) { fs.writeFaults["D/IE.m3"] = Fault(IoStatus::Failed); }, 5,
       "unable to write file D/IE.m3", "D/IE.m3: Input/output error"},
      {[](FakeFileSystem& fs) { fs.writeFaults["D/IE.m3"] = Fault(IoStatus::Interrupted); }, 5,
       "interrupted while writing D/IE.m3"},
      {[](FakeFileSystem& fs) { fs.closeFaults["D/EventData.lay"] = Fault(IoStatus::Failed); }, 11,
       "unable to close output file: D/EventData.lay", "D/EventData.lay: Input/output error"},
      {[](FakeFileSystem& fs) { fs.closeFaults["D/LineoView.m3"] = Fault(IoStatus::Interrupted); },
       21, "interrupted while closing output: D/LineoView.m3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    World world;
    c.arrange(world.fs);
    const std::vector<std::string> args = {"--dump-templates", "D"};
    // Goes through tessel::Run, because the prefix, the note and the exit status are added there
    // and a bare Fatal would not show them.
    EXPECT_EQ(tessel::Run(args, world.fs, world.builtins), 1);
    std::string listed;
    // A path is listed only once its file has been closed. When closing D/EventData.lay fails, its
    // text has been written, but only the 11 names before it appear.
    for (std::size_t i = 0; i < c.written; ++i) listed += DumpedPaths("D/")[i] + "\n";
    EXPECT_EQ(world.fs.out, listed);
    // The note gives the system's reason after a failure. An interruption has none, although the
    // fault carries a text for it, so those cases leave note empty.
    EXPECT_EQ(world.fs.err, "tessel: " + c.message + "\n" +
                                (c.note.empty() ? "" : "tessel: note: " + c.note + "\n"));
  }
}

// What the dump writes, read back with -templates, gives every work list's
// outputs byte for byte; so does --verify, which expands the built-in
// templates by the interpreter, where a run without it takes their compiled
// functions.
TEST(DriverDumpTemplates, RoundTripsThroughTemplatesForEveryWorkList) {
  FakeFileSystem fs;
  // Uses the real built-in templates, since the signature texts of World would not exercise loops,
  // imports or event kinds.
  ASSERT_EQ(RunDriver({"--dump-templates", "mine"}, fs, TemplateBundle::Get()), std::nullopt);
  // An import, an output event with arguments and a feedback event, so that templates with
  // separate loops for these have something to expand.
  fs.files["Sort.evt"] = "IMPORT Rect;\nOUTPUT Swap (i, j: INTEGER);\nFEEDBACK Pick (x: REAL);\n";
  for (const std::vector<std::string>& list : {std::vector<std::string>{},
                                               {"-3D"},
                                               {"-Parlo", "F.prl"},
                                               {"-Parlo3D", "F"},
                                               {"-Lineo", "F"}}) {
    SCOPED_TRACE(list.empty() ? "default" : list[0]);
    std::vector<std::string> args = list;
    args.push_back("Sort");
    // Each run gets its own copy of the file system, holding the dump and the event file, so that
    // no run sees another's outputs and the whole file maps can be compared at the end.
    FakeFileSystem builtIn = fs;
    ASSERT_EQ(RunDriver(args, builtIn, TemplateBundle::Get()), std::nullopt);
    std::vector<std::string> verify = args;
    verify.insert(verify.begin(), "--verify");
    FakeFileSystem verified = fs;
    ASSERT_EQ(RunDriver(verify, verified, TemplateBundle::Get()), std::nullopt);
    EXPECT_TRUE(verified.files == builtIn.files);
    args.insert(args.begin(), {"-templates", "mine"});
    FakeFileSystem dumped = fs;
    // An empty set of built-in texts: if the run fell back on one, it would fail instead of
    // quietly producing the same bytes.
    FakeTexts none;
    ASSERT_EQ(RunDriver(args, dumped, none), std::nullopt);
    EXPECT_EQ(dumped.err, "");
    // Guards against an empty success. If no run wrote anything, the maps would still be equal;
    // the shortest work lists add two files.
    EXPECT_GE(builtIn.files.size(), fs.files.size() + 2);
    EXPECT_TRUE(dumped.files == builtIn.files);
  }
}

// A write that fails anywhere in a unit of the built-in templates stops the
// run with its message and leaves nothing behind, whether the compiled
// function wrote the unit or, with --verify, the interpreter did.
TEST(DriverBuiltinTemplates, AFailedWriteStopsTheRunWhicheverWroteTheUnit) {
  // The largest piece handed to a single write. The positions 0, kFull and kFull + 1 put the fault
  // in the first write, at the border between two writes, and inside the second one.
  constexpr std::size_t kFull = Template::kMaxWrite;
  for (std::size_t at : {std::size_t{0}, kFull, kFull + 1}) {
    for (IoStatus status : {IoStatus::Failed, IoStatus::Interrupted}) {
      for (bool verify : {false, true}) {
        SCOPED_TRACE(std::to_string(at) + (verify ? " verified" : ""));
        FakeFileSystem fs;
        fs.files["Sort.evt"] = bench::GenerateEventFile(400, 4);  // SortIE.m3 takes two writes
        fs.files["SortIE.m3"] = "old";
        // The reason is given for both statuses, but the expectations below want it printed only
        // for Failed. An interruption ends with its message alone.
        fs.writeFaults["SortIE.m3"] = {status, {"No space left on device"}, at};
        std::vector<std::string> args = {"Sort"};
        if (verify) args.insert(args.begin(), "--verify");
        EXPECT_EQ(tessel::Run(args, fs, TemplateBundle::Get()), 1);
        bool failed = status == IoStatus::Failed;
        EXPECT_EQ(fs.out, failed ? "tessel: unable to write file SortIE.m3\n"
                                 : "tessel: interrupted while writing SortIE.m3\n");
        EXPECT_EQ(fs.err, failed ? "tessel: note: SortIE.m3: No space left on device\n" : "");
        // By the time the fault strikes, part of the unit may have gone to the temporary file. The
        // old content shows that nothing of it reached the real name.
        EXPECT_EQ(fs.files["SortIE.m3"], "old");
        EXPECT_THAT(fs.Temporaries(), IsEmpty());
      }
    }
  }
}

// The line, from 1, that holds the first occurrence of piece in text.
std::size_t LineOf(const std::string& text, const std::string& piece) {
  std::size_t at = text.find(piece);
  EXPECT_NE(at, std::string::npos) << piece;
  // npos would put the iterator far past the end, so min limits it to the text's size. The number
  // is then meaningless, but the call stays within bounds.
  return std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n') + 1;
}

// Faults planted in two dumped templates are each reported at the generated
// line and at the template line it came from; the run writes every unit.
TEST(DriverVerify, ReportsEachBrokenUnitAtItsLineAndItsTemplateLine) {
  FakeFileSystem fs;
  ASSERT_EQ(RunDriver({"--dump-templates", "mine"}, fs, TemplateBundle::Get()), std::nullopt);
  fs.files["Sort.evt"] = "OUTPUT Swap (i, j: INTEGER);\nOUTPUT Mark;\n";
  // A reference into the map. It stays valid while the run adds files, so the same string serves
  // afterwards to work out the template's line.
  std::string& module = fs.files["mine/IE.m3"];
  // The search begins at the loop over output events and stops at the first BEGIN line inside it.
  // The sought string is 9 characters long, so adding 9 leads to the start of the line that
  // follows.
  std::size_t begin = module.find("\n  BEGIN\n", module.find("#{_OUTPUT")) + 9;
  // An assignment without a right-hand side, which parses up to the semicolon. The loop runs for
  // both events, Swap and Mark, so the broken line is generated twice, yet one message is expected
  // for the unit, at the first of them.
  module.insert(begin, "    planted := ;\n");
  std::string& layout = fs.files["mine/EventData.lay"];
  // Adding 1 steps over the parenthesis, so "(HBox" becomes "(Planted HBox" and an unknown word
  // stands where the element's kind belongs. The line count does not change.
  layout.insert(layout.find("(HBox") + 1, "Planted ");
  FakeTexts none;
  const std::vector<std::string> args = {"--verify", "-templates", "mine", "Sort"};
  EXPECT_EQ(tessel::Run(args, fs, none), 1);
  // The line numbers are computed from the files and not written out, so the test survives edits
  // to the templates. The order is that of the work list, IE.m3 before EventData.lay.
  std::string expected =
      "tessel: file SortIE.m3, line " +
      std::to_string(LineOf(fs.files["SortIE.m3"], "    planted")) +
      ": expected an expression, found ';' (from mine/IE.m3, line " +
      std::to_string(LineOf(module, "    planted")) + ")\n" +
      "tessel: file SortEventData.lay, line " +
      std::to_string(LineOf(fs.files["SortEventData.lay"], "(Planted")) +
      ": unknown element kind or property 'Planted' (from mine/EventData.lay, line " +
      std::to_string(LineOf(layout, "(Planted")) + ")\n";
  EXPECT_EQ(fs.err, expected);
  EXPECT_EQ(fs.out.find("tessel"), std::string::npos);
  // The twelfth temporary file is the last of the default list. Its rename shows that --verify
  // reports broken units but still puts them in place, unlike a fault in a template's text.
  EXPECT_EQ(fs.log.back(), "rename .SortEventData.lay.12.tmp SortEventData.lay");
  EXPECT_NE(fs.files["SortIE.m3"].find("    planted := ;\n"), std::string::npos);
}

// Without --verify, a broken unit is written as the template says.
TEST(DriverVerify, IsOffByDefault) {
  World world;
  // A heading without its semicolon, and nothing after it. Templates are copied without regard to
  // the language, so the first run succeeds.
  world.builtins.texts["AlgClass.i3"] = "INTERFACE Broken\n";
  ASSERT_EQ(world.Run({"Sort"}), std::nullopt);
  EXPECT_EQ(world.fs.err, "");
  std::optional<Fatal> fatal = world.Run({"--verify", "Sort"});
  ASSERT_TRUE(fatal);
  // The signature texts of the other units are not Modula-3 either, but the Fatal describes
  // AlgClass.i3, the first unit of the list.
  EXPECT_EQ(fatal->message,
            "file SortAlgClass.i3, line 1: expected ';', found the end of the text (from built-in "
            "AlgClass.i3, line 1)");
}

// A whole command with its exit status and the exact text on each stream, prefix and line feeds
// included.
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
  // Successful cases here are requests for information, which must write no file. The failing ones
  // are judged by their status and text alone.
  if (c.status == 0) {
    EXPECT_THAT(world.Created(), IsEmpty());
  }
}

// --help wins even after an input, and --version even before one that would not parse. A mistyped
// option with one dash is taken for an event file, so -parlo becomes -parlo.evt and the failure to
// open it brings the hint. After "--" the same word is meant as a file and gets no hint. An
// unknown option with two dashes is refused at once, before any input is tried.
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

// The targets and the prerequisites of a depfile's one rule, for names that
// need no quoting.
std::pair<std::vector<std::string>, std::vector<std::string>> RuleOf(std::string text) {
  // Joins continued lines. Each pass replaces a backslash and line feed by one space, so the text
  // gets shorter and the loop ends. The parameter is a copy for this reason.
  for (std::size_t at; (at = text.find("\\\n")) != std::string::npos;) text.replace(at, 2, " ");
  std::pair<std::vector<std::string>, std::vector<std::string>> rule;
  bool afterColon = false;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // Only the first word that ends with a colon separates the two lists; later colons belong to
    // names. A colon standing alone becomes an empty word, which is not added to either list.
    bool colon = !afterColon && word.ends_with(':');
    if (colon) word.pop_back();
    if (!word.empty()) (afterColon ? rule.second : rule.first).push_back(word);
    // Updated after the word is stored, so that the word carrying the colon still counts as a
    // target. "a b: c" gives the targets a and b and the prerequisite c.
    afterColon = afterColon || colon;
  }
  EXPECT_TRUE(afterColon) << text;
  return rule;
}

// A last line without a line feed is returned like any other, so callers who care about the final
// line feed have to check it themselves.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// workList holds only the options that choose the outputs; the test adds the templates, the output
// directory and the input. Names include "out/" because listings and depfiles do.
struct BuildCase {
  const char* label;
  std::vector<std::string> workList;
  std::vector<Output> outputs;  // with the output directory
};

void PrintTo(const BuildCase& c, std::ostream* os) {
  *os << c.label;
}

class DriverBuildTest : public testing::TestWithParam<BuildCase> {};

// What --list-outputs prints, what the run writes into the -o directory and
// what the depfile names as targets are one list; the depfile's prerequisites
// are the event file and the templates read, in the order read.
TEST_P(DriverBuildTest, OutputDirDepfileAndListedOutputsAgree) {
  const BuildCase& c = GetParam();
  World world;
  // A writing run refuses an output directory that does not exist, so it has to be there before
  // the second run.
  world.fs.directories.insert("out");
  std::vector<std::string> args = c.workList;
  args.insert(args.end(), {"-templates", "T", "-o", "out", "Sort"});

  std::vector<std::string> listing = args;
  // Appended after the input, while --depfile goes to the front below: options count wherever they
  // stand.
  listing.push_back("--list-outputs");
  ASSERT_EQ(world.Run(listing), std::nullopt);
  // Listing reads neither the event file nor a template. The empty log also means that the entries
  // examined later all come from the run that follows.
  EXPECT_THAT(world.fs.log, IsEmpty());
  std::vector<std::string> listed = LinesOf(world.fs.out);
  EXPECT_THAT(listed, ElementsAreArray(Names(c.outputs)));
  EXPECT_TRUE(world.fs.out.ends_with("\n"));

  args.insert(args.begin(), {"--depfile", "out/Sort.d"});
  ASSERT_EQ(world.Run(args), std::nullopt);
  std::vector<std::string> created = world.Created();
  ASSERT_FALSE(created.empty());
  // The depfile is begun after the last output, so that it can name everything that was read and
  // written. It is taken off the list because it is not one of its own targets.
  EXPECT_EQ(created.back(), "out/Sort.d");
  created.pop_back();
  EXPECT_THAT(created, ElementsAreArray(listed));
  for (const Output& output : c.outputs) {
    // StartsWith, since outputs with a view go on with ":F" after the algorithm name.
    EXPECT_THAT(world.fs.files[output.name], StartsWith(output.templateName + ":Sort"));
  }

  auto [targets, prerequisites] = RuleOf(world.fs.files["out/Sort.d"]);
  EXPECT_THAT(targets, ElementsAreArray(listed));
  // The event file comes first, then the templates in work-list order. For -3D this expects
  // T/IE3D.i3 and not T/IE.i3, so the depfile must name the template that was read, not one
  // guessed from the output.
  std::vector<std::string> read = {"Sort.evt"};
  for (const Output& output : c.outputs) read.push_back("T/" + output.templateName);
  EXPECT_THAT(prerequisites, ElementsAreArray(read));
  EXPECT_THAT(world.fs.Temporaries(), IsEmpty());
}

// The Parlo3D case gives the directory twice under both spellings. The last one counts, and
// "elsewhere" does not exist here, so the run must not insist on a directory that was overridden.
INSTANTIATE_TEST_SUITE_P(
    Driver, DriverBuildTest,
    testing::Values(
        BuildCase{"Default", {}, Outputs("out/Sort", kDefaultTemplates)},
        BuildCase{"ThreeD", {"-3D"}, ThreeDOutputs("out/Sort")},
        BuildCase{"Parlo", {"-Parlo", "F"}, Outputs("out/SortF", {"ParloView.i3", "ParloView.m3"})},
        BuildCase{"Parlo3D",
                  {"--output-dir", "elsewhere", "-Parlo3D", "F"},
                  Outputs("out/SortF", {"Parlo3DView.i3", "Parlo3DView.m3"})},
        BuildCase{
            "Lineo", {"-Lineo", "F"}, Outputs("out/SortF", {"LineoView.i3", "LineoView.m3"})}),
    LabelOf<BuildCase>);

TEST(DriverBuild, ListsOutputsWithoutLookingAtAnyFile) {
  World world;
  // Missing.evt is not in the file system, and neither is no/such/dir, yet both are accepted:
  // listing works from the names alone. Sort.evt and Sort mean the same file, so its outputs are
  // listed once. An empty --output-dir= adds no slash, and a directory that ends in a slash gets
  // no second one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--list-outputs", "-Lineo", "D", "dir/Missing", "Sort.evt", "Sort"},
       "MissingDLineoView.i3\nMissingDLineoView.m3\nSortDLineoView.i3\nSortDLineoView.m3\n"},
      {{"--list-outputs", "--output-dir=", "-Parlo", "F", "Sort"},
       "SortFParloView.i3\nSortFParloView.m3\n"},
      {{"--list-outputs", "-o", "no/such/dir/", "--depfile", "d", "-Parlo", "F", "Sort"},
       "no/such/dir/SortFParloView.i3\nno/such/dir/SortFParloView.m3\n"}};
  for (const auto& [args, listing] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ASSERT_EQ(world.Run(args), std::nullopt);
    EXPECT_EQ(world.fs.out, listing);
    EXPECT_THAT(world.fs.log, IsEmpty());
  }
}

// One depfile for the whole run: every output once, every file read once.
TEST(DriverBuild, OneDepfileCoversEveryEventFile) {
  World world;
  // a/Sort has the same outputs as Sort, and its templates are read again for it. Both lists must
  // drop such repeats and keep the place of the first mention, so a/Sort.evt is the only entry
  // that the third input adds.
  world.fs.files["a/Sort.evt"] = kEvents;
  world.fs.files["Heap.evt"] = kEvents;
  ASSERT_EQ(
      world.Run({"--depfile=all.d", "-templates", "T", "-Parlo", "F", "Sort", "Heap", "a/Sort"}),
      std::nullopt);
  auto [targets, prerequisites] = RuleOf(world.fs.files["all.d"]);
  EXPECT_THAT(targets, ElementsAreArray<std::string>({"SortFParloView.i3", "SortFParloView.m3",
                                                      "HeapFParloView.i3", "HeapFParloView.m3"}));
  EXPECT_THAT(prerequisites,
              ElementsAreArray<std::string>(
                  {"Sort.evt", "T/ParloView.i3", "T/ParloView.m3", "Heap.evt", "a/Sort.evt"}));
}

TEST(DriverBuild, BuiltinTemplatesAreNoPrerequisites) {
  World world;
  ASSERT_EQ(world.Run({"--depfile", "d", "-o", "", "-Lineo", "F", "Sort"}), std::nullopt);
  // The one place that fixes the layout byte for byte: one target to a line, each line but the
  // last ending in a backslash, and prerequisites indented by two spaces. RuleOf would accept
  // other spacing.
  EXPECT_EQ(world.fs.files["d"], "SortFLineoView.i3 \\\nSortFLineoView.m3: \\\n  Sort.evt\n");
}

// A failed run leaves an earlier depfile as it was; a depfile that cannot be
// written completely leaves no temporary file behind.
TEST(DriverBuild, ADepfileIsRenamedIntoPlaceOnlyWhenComplete) {
  struct Case {
    const char* label;
    std::function<void(World&)> arrange;
    std::vector<std::string> args;
    std::vector<std::string> logEnd;
  };
  // With -Lineo the outputs use the temporary numbers 1 and 2, so the depfile has 3. The two runs
  // that fail earlier never begin it: one ends at the bad input, the other after renaming its last
  // unit. A write fault still closes the file before removing it, and a failed rename is followed
  // by a removal.
  const std::vector<Case> cases = {
      {"Success", NoFault, {"Sort"}, {"write .d.3.tmp", "close .d.3.tmp", "rename .d.3.tmp d"}},
      {"FailedRun", NoFault, {"Sort", "Bad"}, {"read Bad.evt"}},
      // The world's templates generate no Modula-3, so every unit fails.
      {"VerifyFails",
       NoFault,
       {"--verify", "Sort"},
       {"rename .SortFLineoView.m3.2.tmp SortFLineoView.m3"}},
      {"WriteFails",
       [](World& w) { w.fs.writeFaults["d"] = Fault(IoStatus::Failed); },
       {"Sort"},
       {"write .d.3.tmp", "close .d.3.tmp", "remove .d.3.tmp"}},
      {"RenameFails",
       [](World& w) { w.fs.unrenamable.insert("d"); },
       {"Sort"},
       {"write .d.3.tmp", "close .d.3.tmp", "rename .d.3.tmp d", "remove .d.3.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    World world;
    world.fs.files["d"] = "old";
    c.arrange(world);
    std::vector<std::string> args = {"--depfile", "d", "-Lineo", "F"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Success is read off the expected log: only a run whose last step is the depfile's rename
    // counts as successful. In the RenameFails case a removal comes after that entry, so it counts
    // as a failure.
    bool succeeds = c.logEnd.back() == "rename .d.3.tmp d";
    EXPECT_EQ(world.Run(args).has_value(), !succeeds);
    // Must be an ASSERT, because the next line steps back from the end by this many entries and
    // would leave the log if it were shorter.
    ASSERT_GE(world.fs.log.size(), c.logEnd.size());
    EXPECT_THAT(std::vector<std::string>(world.fs.log.end() - c.logEnd.size(), world.fs.log.end()),
                ElementsAreArray(c.logEnd));
    EXPECT_THAT(world.fs.Temporaries(), IsEmpty());
    EXPECT_EQ(world.fs.files["d"] == "old", !succeeds);
  }
}

// The output directory is checked before any input is opened, but not when outputs are merely
// listed: ListingNeedsAnInput names a missing "gen" and gets the error about inputs. A name with a
// line feed and a depfile that is also an output are refused before anything is opened. Faults in
// writing the depfile itself show only after the units are done, so those cases make no claim
// about the log. The default list uses 12 temporary files, hence number 13 in the last case.
INSTANTIATE_TEST_SUITE_P(
    Builds, DriverFailureTest,
    testing::Values(
        FailureCase{"OLast", {"Sort", "-o"}, NoFault, "missing directory after \"-o\"", true, true},
        FailureCase{"OutputDirLast",
                    {"Sort", "--output-dir"},
                    NoFault,
                    "missing directory after \"--output-dir\"",
                    true,
                    true},
        FailureCase{
            "DepfileLast", {"--depfile"}, NoFault, "missing file after \"--depfile\"", true, true},
        FailureCase{"ListOutputsTakesNoValue",
                    {"--list-outputs=yes", "Sort"},
                    NoFault,
                    "option \"--list-outputs\" takes no value",
                    true,
                    true},
        FailureCase{"OutputDirMissing",
                    {"-o", "gen", "Sort"},
                    NoFault,
                    "output directory does not exist: gen",
                    true,
                    true},
        FailureCase{"OutputDirIsAFile",
                    {"--output-dir=Sort.evt", "Sort"},
                    NoFault,
                    "output directory is not a directory: Sort.evt",
                    true,
                    true},
        FailureCase{"OutputUnopenableInTheOutputDir",
                    {"-o", "gen", "-Parlo", "F", "Sort"},
                    [](World& w) {
                      // Without the directory the run would end with the error that it does not
                      // exist, before the output is tried.
                      w.fs.directories.insert("gen");
                      w.fs.unopenable.insert("gen/SortFParloView.i3");
                    },
                    "unable to open output file: gen/SortFParloView.i3"},
        FailureCase{"ListingChecksTheExtension",
                    {"--list-outputs", "Sort.txt"},
                    NoFault,
                    "input file has unrecognized extension: Sort.txt",
                    true,
                    true},
        FailureCase{"ListingNeedsAnInput",
                    {"--list-outputs", "-o", "gen"},
                    NoFault,
                    "no input files specified",
                    true,
                    true},
        FailureCase{"DepfileUnopenable",
                    {"--depfile", "gen/Sort.d", "Sort"},
                    [](World& w) { w.fs.unopenable.insert("gen/Sort.d"); },
                    "unable to write depfile gen/Sort.d",
                    true},
        FailureCase{"DepfileCloseFails",
                    {"--depfile", "Sort.d", "Sort"},
                    [](World& w) { w.fs.closeFaults["Sort.d"] = Fault(IoStatus::Failed); },
                    "unable to write depfile Sort.d",
                    true},
        FailureCase{"DepfileCannotNameALineFeed",
                    {"--depfile", "d", "-Lineo", "F", "Two\nLines"},
                    NoFault,
                    "depfile cannot name \"Two\\nLines.evt\": make cannot read a line feed in a "
                    "name",
                    true,
                    true},
        FailureCase{"DepfileIsAnOutput",
                    {"--depfile", "SortFLineoView.m3", "-Lineo", "F", "Sort"},
                    NoFault,
                    "depfile SortFLineoView.m3 is also a file that the run reads or writes "
                    "(SortFLineoView.m3); name another file for the make rule",
                    true,
                    true},
        FailureCase{"DepfileRenameFails",
                    {"--depfile", "Sort.d", "Sort"},
                    [](World& w) { w.fs.unrenamable.insert("Sort.d"); },
                    "unable to rename .Sort.d.13.tmp to Sort.d",
                    true}),
    LabelOf<FailureCase>);
// Warnings go to standard error before any output exists; -Werror then ends
// the run with nothing written for that file.
TEST(DriverWarnings, PrintsEachWarningAndWithWerrorWritesNothing) {
  const std::string warning =
      "tessel: file Twice.evt, line 2: warning: event \"Swap\" makes TwiceIE.i3 declare \"Swap\" "
      "twice in one scope, where the output event Swap on line 1 makes it too: rename one of "
      "them\n";
  for (bool werror : {false, true}) {
    World world;
    // Two events of different kinds with one name. Whether that is a clash depends on the
    // template, so the next statement supplies one that declares a procedure for each event, which
    // gives two called Swap in TwiceIE.i3.
    world.fs.files["Twice.evt"] = "OUTPUT Swap;\nUPDATE Swap;\n";
    world.builtins.texts["IE.i3"] =
        "INTERFACE #(_ALGNAME_)IE;\n#{\nPROCEDURE #(_EVENT_) ();\n#}\nEND #(_ALGNAME_)IE.\n";
    // Sort comes first and has no warning. Its 12 outputs must be complete even when -Werror then
    // ends the run at Twice; without -Werror both files give 24.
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
    // Each string starts with the empty string, so this checks something only with -Werror, where
    // no output of Twice may have been begun.
    EXPECT_THAT(created, testing::Each(testing::StartsWith(werror ? "Sort" : "")));
  }
}

TEST(DriverWarnings, AWarningWithoutALineNamesTheFileAlone) {
  World world;
  world.fs.files["1st.evt"] = "OUTPUT Swap;\n";
  // The template puts the algorithm name at the start of an identifier. That is what makes a name
  // such as 1st a problem, and the signature texts do not do it.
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
  // A fresh World, so that its standard error holds nothing but what the second run prints.
  World later;
  later.fs.files["Later.evt"] = world.fs.files["Later.evt"];
  EXPECT_EQ(tessel::Run(std::vector<std::string>{"Later"}, later.fs, later.builtins), 1);
  EXPECT_EQ(later.fs.err, "");
}

// Each parse error's line on standard output, then its hint on standard error
// or none: a hint only where it fits what the reader found.
TEST(DriverWarnings, ParseErrorsGetTheHintThatFitsThem) {
  using namespace std::string_literals;
  struct HintCase {
    std::string input;
    std::string error;  // after "tessel: file In.evt, line "
    std::string hint;   // after "tessel: hint: ", or empty for none
  };
  const std::string section = "ALGDATA\n  a: INTEGER;\n\n";
  const std::string blankLine3 =
      "the blank line 3 ended the ALGDATA section, so what follows it is read as events; if it "
      "belongs to the section, remove that blank line";
  const std::string afterEvents = "syntax error, expected OUTPUT, PROCEDURE, UPDATE, or FEEDBACK";
  const std::string asciiOnly =
      " starts no token: outside comments and the ALGDATA text, an event file is ASCII";
  const std::string comments =
      " begins no comment in an event file: comments are written (* ... *)";
  const std::string startsNoToken =
      " starts no token: a name begins with a letter, and the punctuation is , ; : ( ) [ ]";
  // An illegal character is reported by its byte in octal after "8_": the slash is 47, hence 8_57,
  // and the first byte of U+00E9 is 0xC3, hence 8_303. The hint decodes the bytes that follow and
  // names a character only if they are valid UTF-8. The overlong forms (0xC0 0x80, 0xE0 0x80
  // 0x80), the surrogate (0xED 0xA0 0x80) and the cut-off sequence (0xEF 0xBB) are described as
  // single bytes. Names may have 256 characters, so 257 is the shortest that fails.
  const std::vector<HintCase> cases = {
      {section + "  b: INTEGER;\nOUTPUT Swap;\n",
       "4: " + afterEvents + ", but found <identifier> = \"b\"", blankLine3},
      {section + "  b, c: INTEGER;\n", "4: " + afterEvents + ", but found <identifier> = \"b\"",
       blankLine3},
      // The text after the blank line begins an event, or reads like none.
      {section + "OUTPUT Swap\n  b: INTEGER;\n",
       "5: syntax error, expected ';', but found <identifier> = \"b\"", ""},
      {section + "OUTPUT Swap\nOUTPUT Pick;\n", "5: syntax error, expected ';', but found OUTPUT",
       ""},
      {section + "Swap (i: INTEGER);\n",
       "4: " + afterEvents + ", but found <identifier> = \"Swap\"", ""},
      {section + "OUTPUT Swap;\n  b: INTEGER;\n",
       "5: " + afterEvents + ", but found <identifier> = \"b\"", ""},
      {section + "ALGDATA\n  b: INTEGER;\n", "4: " + afterEvents + ", but found ALGDATA",
       "an event file has one ALGDATA section at most, after the IMPORT clauses and before the "
       "events: join the two sections"},
      {"OUTPUT Swap;\nALGDATA\n  b: INTEGER;\n", "2: " + afterEvents + ", but found ALGDATA",
       "the ALGDATA section comes after the IMPORT clauses and before the events: move it above "
       "the first event"},
      {"OUTPUT Swap; // exchange\n", "1: illegal character: 8_57", "\"//\"" + comments},
      {"# events\nOUTPUT Swap;\n", "1: illegal character: 8_43", "\"#\"" + comments},
      {"\xEF\xBB\xBFOUTPUT Swap;\n", "1: illegal character: 8_357",
       "a UTF-8 byte order mark (the bytes 0xEF 0xBB 0xBF) starts no token: save the file "
       "without it"},
      {"OUTPUT Swap (\xC3\xA9: INTEGER);\n", "1: illegal character: 8_303",
       "the non-ASCII character U+00E9 (the bytes 0xC3 0xA9)" + asciiOnly},
      {"OUTPUT \xF0\x9F\x98\x80;", "1: illegal character: 8_360",
       "the non-ASCII character U+1F600 (the bytes 0xF0 0x9F 0x98 0x80)" + asciiOnly},
      {"OUTPUT Swap (\xE9: INTEGER);\n", "1: illegal character: 8_351",
       "the non-ASCII byte 0xE9, which begins no UTF-8 character," + asciiOnly},
      {"OUTPUT \xC0\x80;", "1: illegal character: 8_300",
       "the non-ASCII byte 0xC0, which begins no UTF-8 character," + asciiOnly},
      {"OUTPUT \xE0\x80\x80;", "1: illegal character: 8_340",
       "the non-ASCII byte 0xE0, which begins no UTF-8 character," + asciiOnly},
      {"OUTPUT \xED\xA0\x80;", "1: illegal character: 8_355",
       "the non-ASCII byte 0xED, which begins no UTF-8 character," + asciiOnly},
      {"OUTPUT \xEF\xBB", "1: illegal character: 8_357",
       "the non-ASCII byte 0xEF, which begins no UTF-8 character," + asciiOnly},
      {"OUTPUT\fSwap;", "1: illegal character: 8_14",
       "the control character 0x0C starts no token: only spaces, tabs, line feeds and carriage "
       "returns stand between tokens"},
      {"OUTPUT Swap;\x7F", "1: illegal character: 8_177",
       "the control character 0x7F starts no token: only spaces, tabs, line feeds and carriage "
       "returns stand between tokens"},
      {"OUTPUT $Swap;", "1: illegal character: 8_44", "the character \"$\"" + startsNoToken},
      {"OUTPUT Swap; /", "1: illegal character: 8_57", "the character \"/\"" + startsNoToken},
      {".x", "1: illegal character: 8_56", "the character \".\"" + startsNoToken},
      {"OUTPUT Swap (a: T [\"P\"]);", "1: illegal character: 8_42",
       "the character '\"'" + startsNoToken},
      {"OUTPUT " + std::string(257, 'x') + ";", "1: identifier too long",
       "an identifier has at most 256 characters; this one has 257"},
      {"\nOUTPUT " + std::string(300, 'x'), "2: identifier too long",
       "an identifier has at most 256 characters; this one has 300"},
      {"OUTPUT [12] Swap;", "1: syntax error, expected closing ']', but found <digit> = \"2\"", ""},
      {"(* open", "1: EOF encountered in comment", ""},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    World world;
    world.fs.files["In.evt"] = c.input;
    EXPECT_EQ(tessel::Run(std::vector<std::string>{"In"}, world.fs, world.builtins), 1);
    EXPECT_EQ(world.fs.out, "tessel: file In.evt, line " + c.error + "\n");
    // The hint goes to the other stream, so standard output keeps exactly one line for each error.
    // An empty expectation means that no hint line appears at all.
    EXPECT_EQ(world.fs.err, c.hint.empty() ? "" : "tessel: hint: " + c.hint + "\n");
  }
}

// A NUL that ends a file before its end gets a warning at its line, which
// -Werror makes an error; a file of no known size gets none.
TEST(DriverWarnings, ANulBeforeTheEndOfTheFileIsWarnedAbout) {
  using namespace std::string_literals;
  const std::string warning =
      "tessel: file Nul.evt, line 2: warning: a NUL byte ends the event file here; the 13 bytes "
      "after it are ignored\n";
  for (bool werror : {false, true}) {
    World world;
    // The s suffix matters: it keeps the length of the literal, whereas a conversion from const
    // char* would stop at the NUL. "OUTPUT Pick;\n" is the 13 bytes that the warning counts.
    world.fs.files["Nul.evt"] = "OUTPUT Swap;\n\0OUTPUT Pick;\n"s;
    // One byte after the NUL, which checks the singular wording and a NUL on the first line.
    world.fs.files["One.evt"] = "OUTPUT Swap;\0\n"s;
    std::vector<std::string> args = {"Nul", "One"};
    if (werror) args.insert(args.begin(), "-Werror");
    EXPECT_EQ(tessel::Run(args, world.fs, world.builtins), werror ? 1 : 0);
    EXPECT_EQ(world.fs.err,
              werror ? warning +
                           "tessel: warnings treated as errors (-Werror); nothing written for "
                           "Nul.evt\n"
                     : warning +
                           "tessel: file One.evt, line 1: warning: a NUL byte ends the event file "
                           "here; the 1 byte after it is ignored\n");
    EXPECT_EQ(world.fs.out, "");
    // Nul is the first input, so with -Werror nothing is written; otherwise both files give their
    // 12 outputs.
    EXPECT_EQ(world.Created().size(), werror ? 0u : 24u);
  }
  World unsized;
  unsized.fs.files["Nul.evt"] = "OUTPUT Swap;\n\0OUTPUT Pick;\n"s;
  // How many bytes follow the NUL is worked out from the file's size. Without a size the run
  // cannot tell that anything was left out, so it succeeds without a word.
  unsized.fs.reportedSizes["Nul.evt"] = std::nullopt;
  EXPECT_EQ(tessel::Run(std::vector<std::string>{"Nul"}, unsized.fs, unsized.builtins), 0);
  EXPECT_EQ(unsized.fs.err, "");
  EXPECT_EQ(unsized.Created().size(), 12u);
}

// A run's command line, what is arranged before it, and what it must give.
struct RunCase {
  const char* label;
  std::vector<std::string> args;
  std::function<void(World&)> arrange;
  int status;
  std::string out;
  std::string err;
};

// --check reads, checks and expands as a run does, and writes nothing: no
// output, no temporary file, no depfile; its status is the run's.
TEST(DriverCheck, WritesNothingAndEndsAsTheRunWould) {
  const std::string twice = "OUTPUT Swap;\nUPDATE Swap;\n";
  // The cases reach each stage that a checking run still goes through: parsing, fetching
  // templates, expanding them, and verifying the result in memory. In VerifyInMemory both units
  // are reported, since a broken unit does not stop the ones after it. In Clean the depfile is
  // named but must not appear.
  const RunCase cases[] = {
      {"Clean", {"--check", "--depfile", "d", "Sort"}, NoFault, 0, "", ""},
      {"BadEventFile",
       {"--check", "Sort", "Bad"},
       NoFault,
       1,
       "tessel: file Bad.evt, line 1: syntax error, expected IMPORT, ALGDATA, OUTPUT, PROCEDURE, "
       "UPDATE, or FEEDBACK, but found <identifier> = \"bogus\"\n",
       ""},
      {"TemplateStops",
       {"--check", "Sort"},
       [](World& w) { w.builtins.texts["IE.m3"] = "#}\n"; },
       1,
       "",
       "tessel: bad template file built-in IE.m3, line 1: \"#}\" with no loop open\n"},
      {"MissingTemplate",
       {"--check", "-templates", "T", "Sort"},
       [](World& w) { w.fs.files.erase("T/IE.m3"); },
       1,
       "tessel: unable to open input file: T/IE.m3\n",
       ""},
      {"VerifyInMemory",
       {"--check", "--verify", "-Lineo", "V", "Sort"},
       NoFault,
       1,
       "",
       "tessel: file SortVLineoView.i3, line 1: expected INTERFACE or MODULE, found 'LineoView' "
       "(from built-in LineoView.i3, line 1)\n"
       "tessel: file SortVLineoView.m3, line 1: expected INTERFACE or MODULE, found 'LineoView' "
       "(from built-in LineoView.m3, line 1)\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    World world;
    world.fs.files["Twice.evt"] = twice;
    c.arrange(world);
    // Taken after arrange, which may itself add or erase files. Comparing the whole map afterwards
    // also catches a file that was changed without a logged write.
    std::map<std::string, std::string> before = world.fs.files;
    EXPECT_EQ(tessel::Run(c.args, world.fs, world.builtins), c.status);
    EXPECT_EQ(world.fs.out, c.out);
    EXPECT_EQ(world.fs.err, c.err);
    EXPECT_THAT(world.Created(), IsEmpty());
    EXPECT_EQ(world.fs.files, before);
  }
}

// Standard output that cannot be written fails the run, on standard error,
// whether it carried data or the run's own error.
TEST(DriverStandardOutput, AFailedWriteFailsTheRun) {
  // The reason for the last case is that its error goes to standard error, so the broken standard
  // output is not needed and the message stays intact. For Bad, the parse error itself could not
  // be printed, and the write error takes its place.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--list-outputs", "Sort"}, "tessel: write error: No space left on device\n"},
      {{"--help"}, "tessel: write error: No space left on device\n"},
      {{"Bad"}, "tessel: write error: No space left on device\n"},
      {{"--list-outputs", "Sort.txt"}, "tessel: input file has unrecognized extension: Sort.txt\n"},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    World world;
    world.fs.stdoutFailure = "No space left on device";
    EXPECT_EQ(tessel::Run(args, world.fs, world.builtins), 1);
    EXPECT_EQ(world.fs.err, err);
  }
}

// The check for outputs named twice is linear in the number of names: four
// times the event files take about four times as long, not sixteen; the bound
// is eight. The runs of each size are taken in turn.
TEST(DriverBuild, ListingManyEventFilesTakesTimeInProportion) {
  // The part after the slash differs for each i, so no two inputs share an output name and the
  // check has the full number of names to compare. The seven directories do not matter to the
  // names.
  auto arguments = [](std::size_t files) {
    std::vector<std::string> args = {"--list-outputs"};
    for (std::size_t i = 0; i < files; ++i) {
      args.push_back("dir" + std::to_string(i % 7) + "/A" + std::to_string(i));
    }
    return args;
  };
  auto seconds = [](const std::vector<std::string>& args) {
    // Built before the clock starts, so that filling the World is not measured. CPU time rather
    // than elapsed time keeps waiting for other processes out of the result.
    World world;
    double start = CpuSeconds();
    EXPECT_EQ(tessel::Run(args, world.fs, world.builtins), 0);
    return CpuSeconds() - start;
  };
  const std::vector<std::string> few = arguments(1500), many = arguments(6000);
  // Larger than any time a run could take, so the first measurement replaces it.
  double fastestFew = 1e9, fastestMany = 1e9;
  // The smallest of three runs is used, because disturbances only add time. Alternating the two
  // sizes keeps a slow spell from falling on one of them alone.
  for (int run = 0; run < 3; ++run) {
    fastestFew = std::min(fastestFew, seconds(few));
    fastestMany = std::min(fastestMany, seconds(many));
  }
  // Linear growth gives a ratio of about 4 and quadratic growth about 16. The extra 0.05 seconds
  // keep the bound from being too tight when the short run is close to nothing.
  EXPECT_LT(fastestMany, 8 * fastestFew + 0.05) << fastestFew << " s, then " << fastestMany << " s";
}

// The system's reason follows a failure as a note, where it says more than
// the message: not for an event file that is simply missing.
TEST(DriverNotes, TheSystemsReasonFollowsTheMessage) {
  const RunCase cases[] = {
      {"UnreadableInput",
       {"Secret"},
       [](World& w) {
         // The file has to exist: a file that is there but cannot be opened gives "Permission
         // denied" as a note, while one that is absent gives no note.
         w.fs.files["Secret.evt"] = kEvents;
         w.fs.unopenable.insert("Secret.evt");
       },
       1,
       "tessel: unable to open input file: Secret.evt\n",
       "tessel: note: Secret.evt: Permission denied\n"},
      {"MissingInput",
       {"Absent"},
       NoFault,
       1,
       "tessel: unable to open input file: Absent.evt\n",
       ""},
      {"UnwritableOutput",
       {"Sort"},
       [](World& w) { w.fs.unopenable.insert("SortIE.i3"); },
       1,
       "tessel: unable to open output file: SortIE.i3\n",
       "tessel: note: SortIE.i3: Permission denied\n"},
      {"FullDisk",
       {"Sort"},
       [](World& w) {
         // Position 3 lets the write start before it fails, so a partly written temporary file has
         // to be cleaned up as well.
         w.fs.writeFaults["SortIE.m3"] = {IoStatus::Failed, {"No space left on device"}, 3};
       },
       1,
       "tessel: unable to write file SortIE.m3\n",
       "tessel: note: SortIE.m3: No space left on device\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    World world;
    c.arrange(world);
    EXPECT_EQ(tessel::Run(c.args, world.fs, world.builtins), c.status);
    EXPECT_EQ(world.fs.out, c.out);
    EXPECT_EQ(world.fs.err, c.err);
    EXPECT_THAT(world.fs.Temporaries(), IsEmpty());
  }
}

// A run with the built-in templates over one event file, Sort.evt, on a
// fake file system.
struct FixRun {
  FakeFileSystem fs;

  explicit FixRun(std::string text) { fs.files["Sort.evt"] = std::move(text); }

  int Run(const std::vector<std::string>& args) {
    return tessel::Run(args, fs, TemplateBundle::Get());
  }

  // The files written, each under the name that it took or would have taken.
  std::vector<std::string> Written() const {
    std::vector<std::string> written;
    for (const std::string& entry : fs.log) {
      // at() throws if a temporary file has no recorded target, so a file written directly under
      // its own name ends the test with an error. World::Created would list such a file instead.
      if (entry.starts_with("write ")) written.push_back(fs.targetOf.at(entry.substr(6)));
    }
    return written;
  }
};

const std::string kSwapTwice =
    "tessel: file Sort.evt, line 4: warning: event \"Swap\" makes SortViewClass.i3 declare "
    "\"ueSwap\" twice in one scope, where the update event Swap on line 3 makes it too: rename "
    "one of them\n";

// --fix makes the fixes of the event file's warnings in it, says so, and
// runs on the fixed text, which it reads once: the warnings are those that
// remain, at their lines in the fixed file, and the units are made of it.
TEST(DriverFix, MakesTheFixesInTheEventFileAndRunsOnTheFixedText) {
  struct FixCase {
    const char* label;
    std::string text;
    std::string fixed;
    std::string err;
  };
  // The counts are of single edits: AllAtOnce shortens Fmt.Int, adds Point, and renames BEGIN and
  // END, which makes 4. A missing import is appended to the last IMPORT clause, or put in a new
  // first line if there is none. Bytes outside the edits stay as they are, including the carriage
  // returns in the case with reserved names.
  const FixCase cases[] = {
      {"DottedImport", "(* moves *)\nIMPORT Fmt.Int;\nOUTPUT Swap (i, j: INTEGER);\n",
       "(* moves *)\nIMPORT Fmt;\nOUTPUT Swap (i, j: INTEGER);\n",
       "tessel: note: Sort.evt: applied 1 fix\n"},
      {"MissingImportAfterTheLastImport",
       "IMPORT Rect,\n  Fmt;\nOUTPUT Mark (p: Point.T [Point.Format]);\n",
       "IMPORT Rect,\n  Fmt, Point;\nOUTPUT Mark (p: Point.T [Point.Format]);\n",
       "tessel: note: Sort.evt: applied 1 fix\n"},
      {"MissingImportWithoutImports",
       "OUTPUT Mark (p: Point.T [Point.Format]);\nUPDATE Swap;\nUPDATE Swap;\n",
       "IMPORT Point;\nOUTPUT Mark (p: Point.T [Point.Format]);\nUPDATE Swap;\nUPDATE Swap;\n",
       "tessel: note: Sort.evt: applied 1 fix\n" + kSwapTwice},
      {"ReservedEventAndArgumentNames", "OUTPUT BEGIN (i, END: INTEGER);\r\nFEEDBACK Pick;\r\n",
       "OUTPUT Begin (i, end: INTEGER);\r\nFEEDBACK Pick;\r\n",
       "tessel: note: Sort.evt: applied 2 fixes\n"},
      {"AllAtOnce", "IMPORT Fmt.Int;\nOUTPUT BEGIN (END: Point.T [Point.Format]);\n",
       "IMPORT Fmt, Point;\nOUTPUT Begin (end: Point.T [Point.Format]);\n",
       "tessel: note: Sort.evt: applied 4 fixes\n"},
      {"NothingToFix", "\nOUTPUT Mark (p: INTEGER);\nUPDATE Swap;\nUPDATE Swap;\n",
       "\nOUTPUT Mark (p: INTEGER);\nUPDATE Swap;\nUPDATE Swap;\n", kSwapTwice},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.label);
    FixRun run(c.text);
    EXPECT_EQ(run.Run({"--fix", "Sort"}), 0);
    EXPECT_EQ(run.fs.files["Sort.evt"], c.fixed);
    EXPECT_EQ(run.fs.err, c.err);
    EXPECT_EQ(run.fs.out, "");
    // One read means that the units are made from the corrected text in memory, not from a second
    // look at the file.
    EXPECT_EQ(std::count(run.fs.log.begin(), run.fs.log.end(), "read Sort.evt"), 1);
    std::vector<std::string> units = Names(Outputs("Sort", kDefaultTemplates));
    // The event file is replaced before the first unit is begun. If nothing changed it is not
    // written at all, so its entry is expected only when the texts differ.
    if (c.fixed != c.text) units.insert(units.begin(), "Sort.evt");
    EXPECT_THAT(run.Written(), ElementsAreArray(units));
    for (const std::string& name : kDefaultTemplates) {
      // Compares with what the built-in template yields for the corrected text, so a unit made
      // from the text as first read would be noticed.
      EXPECT_EQ(run.fs.files["Sort" + name], GenerateBuiltin(name, c.fixed)) << name;
    }
    EXPECT_THAT(run.fs.Temporaries(), IsEmpty());
  }
}

// With --check the fixes are made and nothing else is written; with -Werror
// the warnings that remain decide.
TEST(DriverFix, WithCheckOrWerror) {
  const std::string fixable = "OUTPUT BEGIN (i: INTEGER);\n";
  const std::string fixed = "OUTPUT Begin (i: INTEGER);\n";
  const std::string applied = "tessel: note: Sort.evt: applied 1 fix\n";
  // One event can be corrected and the other two clash. A clash has no automatic correction, so
  // with -Werror its warning still ends the run, after the corrected file has been written.
  const std::string twice = "OUTPUT BEGIN (i: INTEGER);\nUPDATE Swap;\nUPDATE Swap;\n";
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string text;
    int status;
    std::string err;
    std::vector<std::string> written;
  };
  const std::vector<std::string> units = Names(Outputs("Sort", kDefaultTemplates));
  std::vector<std::string> all = units;
  all.insert(all.begin(), "Sort.evt");
  // The corrected event file is written even with --check, and it stays corrected when -Werror
  // then stops the units. In the first two cases no warning is left, so the status is 0.
  const Case cases[] = {
      {"Check", {"--check", "--fix", "Sort"}, fixable, 0, applied, {"Sort.evt"}},
      {"WerrorWithNothingLeft", {"-Werror", "--fix", "Sort"}, fixable, 0, applied, all},
      {"WerrorWithAWarningLeft",
       {"--fix", "-Werror", "Sort"},
       twice,
       1,
       applied + "tessel: file Sort.evt, line 3: warning: event \"Swap\" makes SortViewClass.i3 "
                 "declare \"ueSwap\" twice in one scope, where the update event Swap on line 2 "
                 "makes it too: rename one of them\n"
                 "tessel: warnings treated as errors (-Werror); nothing written for Sort.evt\n",
       {"Sort.evt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FixRun run(c.text);
    EXPECT_EQ(run.Run(c.args), c.status);
    EXPECT_EQ(run.fs.err, c.err);
    // Only the first line is compared, because the texts differ in what follows it; the correction
    // is the same in each case.
    EXPECT_EQ(run.fs.files["Sort.evt"].substr(0, fixed.size()), fixed);
    EXPECT_THAT(run.Written(), ElementsAreArray(c.written));
    EXPECT_THAT(run.fs.Temporaries(), IsEmpty());
  }
}

// The fixed text takes the file's place at once or not at all: a failure
// leaves every byte of the file as it was, and writes no unit.
TEST(DriverFix, AFileThatCannotBeReplacedStaysAsItWas) {
  const std::string text = "OUTPUT BEGIN (i: INTEGER);\n";
  // Two faults are keyed by the temporary name on purpose. The input is also called Sort.evt, so
  // making that name unopenable, or failing its close, would strike the reading and not the
  // replacement. A write fault can use the real name, since the input is not written to.
  const RunCase cases[] = {
      {"RenameFails",
       {"--fix", "Sort"},
       [](World& w) { w.fs.unrenamable.insert("Sort.evt"); },
       1,
       "",
       "tessel: unable to rename .Sort.evt.1.tmp to Sort.evt\n"},
      {"DirectoryNotWritable",
       {"--fix", "Sort"},
       [](World& w) { w.fs.unopenable.insert(".Sort.evt.1.tmp"); },
       1,
       "",
       "tessel: unable to open output file: Sort.evt\n"
       "tessel: note: Sort.evt: Permission denied\n"},
      {"DiskFull",
       {"--fix", "Sort"},
       [](World& w) {
         // The fault comes after a few bytes, so the temporary file is begun and then has to be
         // removed, with the event file still whole.
         w.fs.writeFaults["Sort.evt"] = {IoStatus::Failed, {"No space left on device"}, 5};
       },
       1,
       "",
       "tessel: unable to write file Sort.evt\n"
       "tessel: note: Sort.evt: No space left on device\n"},
      {"CloseFails",
       {"--fix", "Sort"},
       [](World& w) {
         w.fs.closeFaults[".Sort.evt.1.tmp"] = {IoStatus::Failed, {"Input/output error"}, 0};
       },
       1,
       "",
       "tessel: unable to close output file: Sort.evt\n"
       "tessel: note: Sort.evt: Input/output error\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    World world;
    world.fs.files["Sort.evt"] = text;
    c.arrange(world);
    EXPECT_EQ(tessel::Run(c.args, world.fs, TemplateBundle::Get()), c.status);
    EXPECT_EQ(world.fs.out, c.out);
    EXPECT_EQ(world.fs.err, c.err);
    EXPECT_EQ(world.fs.files["Sort.evt"], text);
    // Each also holds for an empty list, which is what DirectoryNotWritable gives: its temporary
    // file could not be opened. What is ruled out is that any unit was begun.
    EXPECT_THAT(world.Created(), testing::Each("Sort.evt"));
    EXPECT_THAT(world.fs.Temporaries(), IsEmpty());
  }
}

// Only what was read can be written back: a file whose input a NUL ended,
// even its last byte, is left as it was, and warned about as without --fix.
TEST(DriverFix, AFileThatANulEndsIsNotFixed) {
  using namespace std::string_literals;
  // The correction is known, but it is offered as an ordinary warning, because applying it would
  // mean writing back a file whose end had not been read.
  const std::string reserved =
      "tessel: file Sort.evt, line 1: warning: event name \"BEGIN\" is a Modula-3 reserved word, "
      "and SortViewClass.m3 uses it as a name: rename the event, for example to \"Begin\"\n";
  // In the second text the NUL is the last byte. No bytes after it are ignored, so the warning
  // about them is missing, but the file is still left alone, since writing it back would lose the
  // NUL itself.
  const std::pair<std::string, std::string> cases[] = {
      {"OUTPUT BEGIN;\n\0UPDATE Mark;\n"s,
       reserved + "tessel: file Sort.evt, line 2: warning: a NUL byte ends the event file here; "
                  "the 13 bytes after it are ignored\n"},
      {"OUTPUT BEGIN;\n\0"s, reserved},
  };
  for (const auto& [text, warnings] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    FixRun run(text);
    EXPECT_EQ(run.Run({"--fix", "Sort"}), 0);
    EXPECT_EQ(run.fs.err,
              "tessel: note: Sort.evt: the input ends at a NUL byte on line 2, and the bytes from "
              "there on were never read, so no fix was applied\n" +
                  warnings);
    EXPECT_EQ(run.fs.files["Sort.evt"], text);
    // Sort.evt is not among the files written, while the units are, made from the text in front of
    // the NUL with the reserved name still in it.
    EXPECT_THAT(run.Written(), ElementsAreArray(Names(Outputs("Sort", kDefaultTemplates))));
  }
}

}  // namespace
}  // namespace tessel
