// The real program on real files, each test in a fresh directory of its own.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "WorkLists.h"

namespace {

using tessel::kDefaultTemplates;
using tessel::ScratchDir;

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << o.status << ", stdout \"" << o.out << "\", stderr \"" << o.err << "\"";
}

Outcome Failure(const std::string& line) {
  return {1, "tessel: " + line + "\n", ""};
}
Outcome Success() {
  return {0, "", ""};
}

constexpr char kEvents[] = "IMPORT Rect;\nOUTPUT Swap (i, j: INTEGER);\nFEEDBACK Pick (x: REAL);\n";
constexpr char kParseError[] =
    "syntax error, expected IMPORT, ALGDATA, OUTPUT, PROCEDURE, UPDATE, or FEEDBACK, but found "
    "<identifier> = \"bogus\"";

// A template whose output names the template, the algorithm and, in a view
// template, the view.
std::string Signature(const std::string& name) {
  bool isView = name.starts_with("Parlo") || name.starts_with("Lineo");
  return name + " #(_ALGNAME_)" + (isView ? " #(_VIEWNAME_)" : "") + "\n";
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    work_ = root_ / "work";
    templates_ = root_ / "templates";
    fs::create_directories(work_);
    fs::create_directories(templates_);
  }

  // Runs the program in the work directory; the captured streams live outside it.
  // A bounded run is stopped after 10 s and, where no sanitizer has taken the
  // address space for its own, refused more than 1 GiB of it, so that a
  // program that reads without end fails the test instead of taking the machine.
  Outcome Run(std::vector<std::string> args, bool bounded = false) {
    std::string binary = TESSEL_BINARY;
    std::string outPath = (root_ / "stdout").string();
    std::string errPath = (root_ / "stderr").string();
    std::string workPath = work_.string();
    std::vector<char*> argv = {binary.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
      int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(workPath.c_str()) != 0) {
        _exit(127);
      }
      if (bounded) Bound();
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    // As a shell gives the status of a program stopped by a signal.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, Read(outPath), Read(errPath)};
  }

  static void Bound() {
    alarm(10);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    rlimit memory{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // The names in the work directory, the input files included.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The work directory's files but the input, each removed once read.
  std::map<std::string, std::string> TakeOutputs() {
    std::map<std::string, std::string> files;
    for (const std::string& name : Entries()) {
      if (name == "Sort.evt") continue;
      files[name] = Read(work_ / name);
      fs::remove(work_ / name);
    }
    return files;
  }

  void WriteTemplates(const std::vector<std::string>& names) {
    for (const std::string& name : names) Write(templates_ / name, Signature(name));
  }

  std::string TemplateDir() const {
    return templates_.string();
  }

  ScratchDir scratch_{"e2e"};
  const fs::path& root_ = scratch_.path();
  fs::path work_;
  fs::path templates_;
};

TEST_F(EndToEnd, WithoutInputFilesNothingIsCreated) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-3D", "-templates", "T", "-Lineo", "-Parlo", "-Parlo3D", "Sort"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(Run(args), Failure("no input files specified"));
    EXPECT_TRUE(Entries().empty());
  }
}

TEST_F(EndToEnd, TemplatesAsTheLastArgumentIsReportedBeforeAnyInput) {
  Write(work_ / "Sort.evt", kEvents);
  EXPECT_EQ(Run({"Sort", "-templates"}), Failure("missing directory after \"-templates\""));
  EXPECT_EQ(Entries(), std::set<std::string>{"Sort.evt"});
}

TEST_F(EndToEnd, WritesTheDefaultOutputsFromATemplateDirectory) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates(kDefaultTemplates);
  ASSERT_EQ(Run({"-templates", TemplateDir(), "Sort"}), Success());
  std::set<std::string> expected = {"Sort.evt"};
  for (const std::string& name : kDefaultTemplates) {
    expected.insert("Sort" + name);
    EXPECT_EQ(Read(work_ / ("Sort" + name)), name + " Sort\n");
  }
  EXPECT_EQ(Entries(), expected);
}

// Taking each template away in turn shows the order: the outputs before it
// are complete, its own is empty, and the later ones are never created.
TEST_F(EndToEnd, AMissingTemplateStopsTheRunAtItsOutput) {
  Write(work_ / "Sort.evt", kEvents);
  for (std::size_t missing = 0; missing < kDefaultTemplates.size(); ++missing) {
    SCOPED_TRACE(kDefaultTemplates[missing]);
    fs::remove_all(templates_);
    WriteTemplates(kDefaultTemplates);
    fs::remove(templates_ / kDefaultTemplates[missing]);
    for (const std::string& name : kDefaultTemplates) fs::remove(work_ / ("Sort" + name));

    EXPECT_EQ(
        Run({"-templates", TemplateDir(), "Sort"}),
        Failure("unable to open input file: " + TemplateDir() + "/" + kDefaultTemplates[missing]));
    std::set<std::string> expected = {"Sort.evt"};
    for (std::size_t i = 0; i <= missing; ++i) {
      const std::string& name = kDefaultTemplates[i];
      expected.insert("Sort" + name);
      EXPECT_EQ(Read(work_ / ("Sort" + name)), i < missing ? name + " Sort\n" : "");
    }
    EXPECT_EQ(Entries(), expected);
  }
}

// The sources of the built-in templates, given as a template directory, make
// the same files as the built-in bundle.
TEST_F(EndToEnd, TheBuiltinsEqualTheirSourcesReadFromADirectory) {
  Write(work_ / "Sort.evt", kEvents);
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-3D"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    args.push_back("Sort");
    ASSERT_EQ(Run(args), Success());
    std::map<std::string, std::string> builtins = TakeOutputs();

    args.insert(args.begin(), {"-templates", TESSEL_SOURCE_DIR "/src/templates"});
    ASSERT_EQ(Run(args), Success());
    EXPECT_EQ(TakeOutputs(), builtins);
    EXPECT_EQ(builtins.size(), options.empty() ? 12u : 14u);
  }
}

TEST_F(EndToEnd, AViewFileServesOnlyForItsName) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.i3", "ParloView.m3"});
  for (bool viewExists : {false, true}) {
    SCOPED_TRACE(viewExists ? "view file exists" : "no view file");
    if (viewExists) Write(work_ / "views" / "Fancy.prl", "not read\n");
    ASSERT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "views/Fancy.prl", "Sort"}), Success());
    std::set<std::string> expected = {"Sort.evt", "SortFancyParloView.i3", "SortFancyParloView.m3"};
    if (viewExists) expected.insert("views");
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(Read(work_ / "SortFancyParloView.m3"), "ParloView.m3 Sort Fancy\n");
  }
}

TEST_F(EndToEnd, AMalformedSecondInputLeavesTheFirstComplete) {
  Write(work_ / "Heap.evt", kEvents);
  Write(work_ / "Bad.evt", "bogus\n");
  WriteTemplates({"LineoView.i3", "LineoView.m3"});
  EXPECT_EQ(Run({"-templates", TemplateDir(), "-Lineo", "V", "Heap", "Bad"}),
            Failure(std::string("file Bad.evt, line 1: ") + kParseError));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Bad.evt", "Heap.evt", "HeapVLineoView.i3",
                                              "HeapVLineoView.m3"}));
  EXPECT_EQ(Read(work_ / "HeapVLineoView.m3"), "LineoView.m3 Heap V\n");
}

// Both template faults go to standard error and keep the text before them.
TEST_F(EndToEnd, TemplateFaultsEndTheRunOnStandardError) {
  struct Case {
    std::string text;
    std::string line;
  };
  const std::string where = TemplateDir() + "/ParloView.i3, line 2";
  const std::vector<Case> cases = {
      {"before #(_ALGNAME_)\n#}\nafter\n",
       "tessel: bad template file " + where + ": \"#}\" with no loop open\n"},
      {"before #(_ALGNAME_)\n$" + std::string(1025, 'I') + "\n#(_IMPORTS_)after\n",
       "tessel: imported interface name too long! (" + where +
           ": 1,025 characters, the limit is 1,024)\n"}};
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.m3"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write(templates_ / "ParloView.i3", c.text);
    EXPECT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}), (Outcome{1, "", c.line}));
    EXPECT_EQ(Read(work_ / "SortFParloView.i3"), "before Sort\n");
    EXPECT_FALSE(fs::exists(work_ / "SortFParloView.m3"));
  }
}

TEST_F(EndToEnd, AnInputThatIsADirectoryFailsInTheReader) {
  fs::create_directory(work_ / "Sort.evt");
  EXPECT_EQ(Run({"Sort"}),
            Failure("file Sort.evt, line 0: problem reading event file: Is a directory"));
}

TEST_F(EndToEnd, AnOutputNameThatIsADirectoryCannotBeOpened) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.i3", "ParloView.m3"});
  fs::create_directory(work_ / "SortFParloView.m3");
  EXPECT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}),
            Failure("unable to open output file: SortFParloView.m3"));
  EXPECT_EQ(Read(work_ / "SortFParloView.i3"), "ParloView.i3 Sort F\n");
}

// The file layer holds back up to 64 KiB, so a short output meets the full
// device only when it is closed, and a long one while it is written.
TEST_F(EndToEnd, AFullDeviceFailsTheWriteOrTheClose) {
  struct Case {
    std::size_t size;
    std::string message;
  };
  const std::vector<Case> cases = {{100, "unable to close output file: SortFParloView.i3"},
                                   {70000, "unable to write file SortFParloView.i3"}};
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.m3"});
  fs::create_symlink("/dev/full", work_ / "SortFParloView.i3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Write(templates_ / "ParloView.i3", std::string(c.size - 1, 'x') + "\n");
    EXPECT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}), Failure(c.message));
    EXPECT_FALSE(fs::exists(work_ / "SortFParloView.m3"));
  }
}

TEST_F(EndToEnd, ATemplateThatIsADirectoryCannotBeRead) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.m3"});
  fs::create_directory(templates_ / "ParloView.i3");
  EXPECT_EQ(Run({"-templates", TemplateDir() + "/", "-Parlo", "F", "Sort"}),
            Failure("unable to read " + TemplateDir() + "/ParloView.i3"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "SortFParloView.i3"}));
  EXPECT_EQ(Read(work_ / "SortFParloView.i3"), "");
}

// The outputs go into the -o directory, --list-outputs names them without
// writing anything, and the depfile is renamed into place beside them.
TEST_F(EndToEnd, BuildsGetTheOutputsNamedAndTheirDependencies) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"LineoView.i3", "LineoView.m3"});
  std::vector<std::string> args = {"-templates", TemplateDir(), "-Lineo", "D", "-o", "gen", "Sort"};
  std::vector<std::string> listing = args;
  listing.push_back("--list-outputs");
  EXPECT_EQ(Run(listing), (Outcome{0, "gen/SortDLineoView.i3\ngen/SortDLineoView.m3\n", ""}));
  EXPECT_EQ(Entries(), std::set<std::string>{"Sort.evt"});

  EXPECT_EQ(Run(args), (Outcome{1, "", "tessel: output directory does not exist: gen\n"}));
  EXPECT_EQ(Entries(), std::set<std::string>{"Sort.evt"});

  fs::create_directory(work_ / "gen");
  args.insert(args.begin(), "--depfile=gen/Sort.d");
  ASSERT_EQ(Run(args), Success());
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "gen"}));
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(work_ / "gen")) {
    written.insert(entry.path().filename().string());
  }
  EXPECT_EQ(written, (std::set<std::string>{"Sort.d", "SortDLineoView.i3", "SortDLineoView.m3"}));
  EXPECT_EQ(Read(work_ / "gen" / "SortDLineoView.m3"), "LineoView.m3 Sort D\n");
  EXPECT_EQ(Read(work_ / "gen" / "Sort.d"),
            "gen/SortDLineoView.i3 \\\ngen/SortDLineoView.m3: \\\n  Sort.evt \\\n  " +
                TemplateDir() + "/LineoView.i3 \\\n  " + TemplateDir() + "/LineoView.m3\n");
}

TEST_F(EndToEnd, ADepfileThatCannotBeWrittenFailsTheRunAndLeavesNoTemporaryFile) {
  Write(work_ / "Sort.evt", kEvents);
  fs::create_directory(work_ / "Sort.d");
  EXPECT_EQ(Run({"--depfile", "none/Sort.d", "-Parlo", "F", "Sort"}),
            (Outcome{1, "", "tessel: unable to write depfile none/Sort.d\n"}));
  EXPECT_EQ(Run({"--depfile", "Sort.d", "-Parlo", "F", "Sort"}),
            (Outcome{1, "", "tessel: unable to rename Sort.d.tmp to Sort.d\n"}));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "Sort.d", "SortFParloView.i3",
                                              "SortFParloView.m3"}));
  EXPECT_TRUE(fs::is_directory(work_ / "Sort.d"));
}

// The input ends at its first NUL, and nothing after it is read: not the rest
// of a pipe whose writer stays open, nor the endless zeros of /dev/zero. Only
// a regular file tells how much it holds after the NUL.
TEST_F(EndToEnd, AnInputEndsAtItsFirstNul) {
  using namespace std::string_literals;
  const std::string text = "OUTPUT Swap;\n\0OUTPUT Pick;\n"s;
  ASSERT_EQ(mkfifo((work_ / "Pipe.evt").c_str(), 0600), 0);
  int writer = open((work_ / "Pipe.evt").c_str(), O_RDWR | O_CLOEXEC);  // waits for no reader
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(Run({"Pipe"}, true), Success());
  close(writer);
  EXPECT_THAT(Read(work_ / "PipeIE.i3"), testing::HasSubstr("PROCEDURE Swap "));
  EXPECT_THAT(Read(work_ / "PipeIE.i3"), testing::Not(testing::HasSubstr("Pick")));

  fs::create_symlink("/dev/zero", work_ / "Zero.evt");
  EXPECT_EQ(Run({"Zero"}, true), Success());
  EXPECT_TRUE(fs::exists(work_ / "ZeroIE.i3"));

  Write(work_ / "File.evt", text);
  EXPECT_EQ(Run({"File"}, true),
            (Outcome{0, "",
                     "tessel: file File.evt, line 2: warning: a NUL byte ends the event file here; "
                     "the 13 bytes after it are ignored\n"}));
}

}  // namespace
