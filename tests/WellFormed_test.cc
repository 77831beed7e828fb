// Every unit and layout that the work lists generate, for every event file
// under tests/fixtures, must be well-formed; and the program must give the
// same files from its built-in templates as from src/templates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "DriverRun.h"
#include "FakeFileLayer.h"
#include "Generated.h"
#include "LayoutChecker.h"
#include "Modula3Checker.h"
#include "Modula3Tokens.h"
#include "ScratchDir.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Checks the generated text at three levels. The parameterised suite expands one template over one
// fixture in-process and hands the text to a layout or Modula-3 checker. The verify test runs the
// driver over a fake file system. The template directory tests run the real binary through the
// shell in scratch directories and compare the files it leaves. The output tables below supply
// both the suite's cases and the file names expected of the binary, so a new template has to be
// entered there. The three paths are built in this order at start-up, since the later two derive
// from the first.
const fs::path kSourceDir = TESSEL_SOURCE_DIR;
const fs::path kFixtureDir = kSourceDir / "tests" / "fixtures";
const fs::path kTemplateDir = kSourceDir / "src" / "templates";

// The view name of the view sets' runs.
constexpr std::string_view kViewName = "Fancy";

// A template of a work list and the suffix of its output file, which for the
// view sets starts with the view name.
struct Output {
  std::string templateName;
  std::string suffix;
  // When true, the suite passes kViewName to the generator, and the suffix must begin with that
  // same name; otherwise no view name is passed.
  bool forView = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Output; without it a failing case would show its parameter as raw bytes.
void PrintTo(const Output& output, std::ostream* os) {
  *os << output.templateName << " -> " << output.suffix;
}

// The suffix follows the algorithm name directly: for Sort.evt, the first entry stands for
// SortAlgClass.i3.
const std::vector<Output> kDefaultList = {
    {"AlgClass.i3", "AlgClass.i3"},
    {"AlgClass.m3", "AlgClass.m3"},
    {"ViewClass.i3", "ViewClass.i3"},
    {"ViewClass.m3", "ViewClass.m3"},
    {"IE.i3", "IE.i3"},
    {"IE.m3", "IE.m3"},
    {"DataView.i3", "DataView.i3"},
    {"DataView.m3", "DataView.m3"},
    {"TranscriptView.i3", "TranscriptView.i3"},
    {"TranscriptView.m3", "TranscriptView.m3"},
    {"TranscriptView.lay", "TranscriptView.lay"},
    {"EventData.lay", "EventData.lay"},
};

// The 3-D list's templates beyond those of the default list.
const std::vector<Output> k3DOnly = {
    {"IE3D.i3", "IE.i3"},
    {"IE3D.m3", "IE.m3"},
    {"ViewClass3D.i3", "3DViewClass.i3"},
    {"ViewClass3D.m3", "3DViewClass.m3"},
};

// The two templates of a view set, for the view kViewName.
std::vector<Output> ViewList(const std::string& unit) {
  std::string prefix(kViewName);
  return {{unit + ".i3", prefix + unit + ".i3", true}, {unit + ".m3", prefix + unit + ".m3", true}};
}

// Gives 12 default entries, 4 for 3-D and 3 times 2 for the views, 22 in all, the same number that
// the dump test expects.
std::vector<Output> AllOutputs() {
  std::vector<Output> all = kDefaultList;
  all.insert(all.end(), k3DOnly.begin(), k3DOnly.end());
  for (const char* unit : {"ParloView", "Parlo3DView", "LineoView"}) {
    std::vector<Output> view = ViewList(unit);
    all.insert(all.end(), view.begin(), view.end());
  }
  return all;
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps line ends untranslated, which the byte-for-byte comparisons rely on. An
  // unreadable file is reported as a test failure and yields an empty string, so callers carry on
  // unless they check.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  std::error_code error;
  // This runs while the suite's cases are being set up, outside any test. With the error code, a
  // missing directory gives an empty list instead of an exception, and the test AreThere then
  // reports it.
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtureDir, error)) {
    if (entry.path().extension() == ".evt") names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting keeps the order of the cases the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// The message with the generated line that it names, for reading the fault.
std::string WithOffendingLine(const std::optional<UnitFault>& fault, std::string_view text) {
  if (!fault) return "";
  std::string message = Shown(*fault);
  std::size_t start = 0;
  for (int i = 1; i < fault->line && start != std::string_view::npos; ++i) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos) return message;
  // On a last line without a newline, find gives npos; the count is then larger than what is left,
  // and substr cuts it to the end of the text.
  return message + "\n    > " + std::string(text.substr(start, text.find('\n', start) - start));
}

// "INTERFACE Name" or "MODULE Name", from the unit's heading.
std::string Heading(std::string_view unit) {
  std::vector<m3::Token> tokens = m3::Tokenize(unit).tokens;
  auto keyword = std::find_if(tokens.begin(), tokens.end(), [](const m3::Token& t) {
    return t.text == "INTERFACE" || t.text == "MODULE";
  });
  // An empty result can't equal any expected heading, so a unit without a keyword or a name after
  // it fails the comparison in the suite.
  if (keyword == tokens.end() || keyword + 1 == tokens.end()) return "";
  return keyword->text + " " + (keyword + 1)->text;
}

// Guards the suite below against passing with nothing to check.
TEST(WellFormedFixtures, AreThere) {
  EXPECT_THAT(FixtureNames(), testing::Not(testing::IsEmpty()));
}

using Case = std::tuple<std::string, Output>;

class WellFormed : public testing::TestWithParam<Case> {};

TEST_P(WellFormed, GeneratedTextIsWellFormedAndNamedAfterItsFile) {
  const auto& [fixture, output] = GetParam();
  std::string algName = fs::path(fixture).stem().string();
  std::optional<std::string_view> viewName;
  if (output.forView) viewName = kViewName;
  std::string text =
      GenerateBuiltin(output.templateName, ReadFile(kFixtureDir / fixture), algName, viewName);
  // Reading the fixture or generating may already have failed this test; stopping here avoids a
  // second, misleading fault about incomplete text.
  if (HasFailure()) return;
  fs::path file = algName + output.suffix;
  // Layouts have no unit heading, so they get only the layout check and return before the name is
  // compared.
  if (file.extension() == ".lay") {
    std::optional<UnitFault> fault = CheckLayout(text);
    EXPECT_EQ(fault, std::nullopt) << WithOffendingLine(fault, text);
    return;
  }
  std::optional<UnitFault> fault = m3::CheckModula3(text);
  EXPECT_EQ(fault, std::nullopt) << WithOffendingLine(fault, text);
  std::string kind = file.extension() == ".i3" ? "INTERFACE " : "MODULE ";
  // For Sort.evt and ParloView.i3 the file is SortFancyParloView.i3, so the heading must be
  // "INTERFACE SortFancyParloView".
  EXPECT_EQ(Heading(text), kind + file.stem().string());
}

INSTANTIATE_TEST_SUITE_P(FixturesAndTemplates, WellFormed,
                         testing::Combine(testing::ValuesIn(FixtureNames()),
                                          testing::ValuesIn(AllOutputs())),
                         [](const testing::TestParamInfo<Case>& test) {
                           // Case names must be unique, so they use the template and not the
                           // suffix, which IE.i3 and IE3D.i3 share. GoogleTest also refuses dots:
                           // Sort.evt with IE3D.m3 becomes Sort_IE3D_m3. Only dots are replaced,
                           // so a fixture's stem may not hold other punctuation, such as a hyphen.
                           std::string name = fs::path(std::get<0>(test.param)).stem().string() +
                                              "_" + std::get<1>(test.param).templateName;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(BuiltinBundle, HoldsEachTemplateFileByteForByte) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kTemplateDir)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.starts_with(".")) continue;
    files.push_back(name);
    std::optional<std::string_view> text = TemplateBundle::Get().LookUp(name);
    // Must be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(text) << "not built in: " << name;
    EXPECT_TRUE(*text == ReadFile(entry.path())) << "differs from its file: " << name;
  }
  std::vector<std::string> builtIn;
  for (const StoredTemplate& stored : BuiltinTemplates()) builtIn.emplace_back(stored.name);
  // The loop catches files that are missing from the bundle or differ from it; this catches the
  // reverse, a built-in template with no file.
  EXPECT_THAT(builtIn, testing::UnorderedElementsAreArray(files));
}

// The program's own check of what it writes finds nothing to report in any
// set over any example or fixture.
TEST(Verify, PassesOnEveryBuiltinSetOverTheExamplesAndFixtures) {
  std::vector<fs::path> inputs;
  for (const fs::path& dir : {kSourceDir / "examples", kFixtureDir}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".evt") inputs.push_back(entry.path());
    }
  }
  // Keeps the test from passing on directories that have lost their event files.
  ASSERT_GE(inputs.size(), 8u);
  for (const fs::path& input : inputs) {
    // The first element spells out its type so that the braced lists after it are deduced as the
    // same type. It also stands for the default set, which takes no option.
    for (const std::vector<std::string>& list : {std::vector<std::string>{},
                                                 {"-3D"},
                                                 {"-Parlo", "F.prl"},
                                                 {"-Parlo3D", "F"},
                                                 {"-Lineo", "F"}}) {
      SCOPED_TRACE(input.filename().string() + (list.empty() ? "" : " " + list[0]));
      // A new file system for each run, so that outputs of an earlier set can't satisfy the count
      // below.
      FakeFileSystem files;
      std::string algName = input.stem().string();
      files.files[algName + ".evt"] = ReadFile(input);
      std::vector<std::string> args = list;
      args.insert(args.end(), {"--verify", algName});
      EXPECT_EQ(RunDriver(args, files, TemplateBundle::Get()), std::nullopt);
      EXPECT_EQ(files.err, "");
      // The count includes the .evt file put in above, so 3 means at least two outputs, the size
      // of a view set.
      EXPECT_GE(files.files.size(), 3u);
    }
  }
}

// Runs the program in a fresh directory and collects the files it wrote.
class ProgramRun {
 public:
  // The files written, by name; empty and a test failure when the run fails.
  std::map<std::string, std::string> Files(const std::string& args) {
    // The log is placed beside the work directory, not in it, because every entry in work is
    // collected as a generated file. Use a new object for each run: a second call would find the
    // first call's files still in work.
    const fs::path& root = scratch_.path();
    if (root.empty()) return {};
    fs::path work = root / "work";
    fs::create_directory(work);
    std::string command = "cd '" + work.string() + "' && '" TESSEL_BINARY "' " + args + " >'" +
                          (root / "log").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << "tessel " << args << " failed: " << ReadFile(root / "log");
      return {};
    }
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
      files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
  }

 private:
  ScratchDir scratch_{"wellformed"};
};

std::vector<std::string> OutputNames(const std::string& algName, const std::vector<Output>& list) {
  std::vector<std::string> names;
  for (const Output& output : list) names.push_back(algName + output.suffix);
  std::sort(names.begin(), names.end());
  // In the 3-D list IE3D.i3 and IE.i3 give the same file name, as do their .m3 counterparts, so
  // its 16 entries make 14 names. Removing duplicates this way needs the sort before it, which
  // also matches the map order of Names.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, text] : files) names.push_back(name);
  return names;
}

// Every work list gives the same files from the templates in dir as from the
// built-in ones.
void ExpectTheBuiltinFilesFrom(const fs::path& dir) {
  struct WorkList {
    std::string options;
    std::vector<Output> outputs;
  };
  std::vector<Output> threeD = kDefaultList;
  threeD.insert(threeD.end(), k3DOnly.begin(), k3DOnly.end());
  const std::string view(kViewName);
  // Each option string ends in a space because the fixture's path is appended directly. The view
  // options give the name with a directory, with an extension or bare, and all must lead to
  // outputs named after Fancy. The work directory starts empty, so the .prl files named here do
  // not exist.
  const std::vector<WorkList> lists = {
      {"", kDefaultList},
      {"-3D ", threeD},
      {"-Parlo views/" + view + ".prl ", ViewList("ParloView")},
      {"-Parlo3D " + view + ".prl ", ViewList("Parlo3DView")},
      {"-Lineo " + view + " ", ViewList("LineoView")},
  };
  // Each run changes into its own work directory first, so this path has to be absolute to be
  // found from there.
  const std::string fixture = "'" + (kFixtureDir / "Sort.evt").string() + "'";
  const std::string fromDirectory = "-templates '" + dir.string() + "' ";
  for (const WorkList& list : lists) {
    SCOPED_TRACE("work list options: \"" + list.options + "\"");
    std::map<std::string, std::string> builtIn = ProgramRun().Files(list.options + fixture);
    std::map<std::string, std::string> read =
        ProgramRun().Files(fromDirectory + list.options + fixture);
    EXPECT_EQ(Names(builtIn), OutputNames("Sort", list.outputs));
    EXPECT_EQ(Names(read), Names(builtIn));
    for (const auto& [name, text] : builtIn) {
      // Indexing adds an empty text for a missing file, which the comparison of names has already
      // reported. Comparing inside EXPECT_TRUE keeps whole files out of the failure message.
      EXPECT_TRUE(read[name] == text) << name << " differs";
    }
  }
}

TEST(TemplateDirectory, GivesTheSameFilesAsTheBuiltinTemplates) {
  ExpectTheBuiltinFilesFrom(kTemplateDir);
}

// The dumped templates round-trip byte for byte, and a second dump into the
// same directory is refused.
TEST(TemplateDirectory, ADumpGivesTheSameFilesAsTheBuiltinTemplates) {
  ScratchDir scratch("dump");
  const fs::path& root = scratch.path();
  ASSERT_FALSE(root.empty());
  // Not created here, so the dump command has to make the directory itself.
  const fs::path dump = root / "made";
  const std::string dumpCommand = "'" TESSEL_BINARY "' --dump-templates '" + dump.string() +
                                  "' >'" + (root / "list").string() + "' 2>&1";
  ASSERT_EQ(std::system(dumpCommand.c_str()), 0) << ReadFile(root / "list");
  std::string list = ReadFile(root / "list");
  // One line is expected for each template dumped.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 22) << list;
  EXPECT_THAT(list, testing::HasSubstr(dump.string() + "/EventData.lay\n"));
  ExpectTheBuiltinFilesFrom(dump);
  EXPECT_NE(std::system(dumpCommand.c_str()), 0);
  // The shell empties the list file before the second run, so it holds that run's output alone;
  // the earlier listing was read before this.
  EXPECT_EQ(ReadFile(root / "list"), "tessel: " + (dump / "AlgClass.i3").string() +
                                         " already exists; --dump-templates overwrites no "
                                         "template, so it wrote nothing: name a directory "
                                         "without them\n");
}

}  // namespace
}  // namespace tessel
