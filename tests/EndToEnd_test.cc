// The real program on real files, each test in a fresh directory of its own.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Repeat.h"
#include "ScratchDir.h"
#include "WorkLists.h"

namespace {

using tessel::kDefaultTemplates;
using tessel::Repeat;
using tessel::ScratchDir;

namespace fs = std::filesystem;

// Equality covers all three fields, so comparing a run with an expected Outcome also checks that
// the other stream stayed empty. The initial -1 matches no real exit status, since WEXITSTATUS
// yields 0 to 255.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << o.status << ", stdout \"" << o.out << "\", stderr \"" << o.err << "\"";
}

// Expects the message on standard output, with standard error empty. Tests for faults reported on
// standard error spell out the Outcome instead.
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
  // The prefix decides whether the view placeholder is added. For input Sort and view Fancy,
  // "ParloView.m3" yields "ParloView.m3 Sort Fancy\n", while a name without either prefix yields
  // just the name and "Sort".
  bool isView = name.starts_with("Parlo") || name.starts_with("Lineo");
  return name + " #(_ALGNAME_)" + (isView ? " #(_VIEWNAME_)" : "") + "\n";
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // With an empty root the paths below would be relative and land in the test runner's own
    // directory. A fatal failure here also keeps the test body from running.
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
    return Wait(Start(std::move(args), bounded));
  }

  // Starts the program in the work directory, with its streams in files of the
  // run's own; Wait gives its outcome.
  pid_t Start(std::vector<std::string> args, bool bounded = false) {
    std::string binary = TESSEL_BINARY;
    int run = runs_++;
    std::string outPath = (root_ / ("stdout" + std::to_string(run))).string();
    std::string errPath = (root_ / ("stderr" + std::to_string(run))).string();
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
      if (bounded) Bound();
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    streams_[pid] = {outPath, errPath};
    return pid;
  }

  Outcome Wait(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    auto [outPath, errPath] = streams_[pid];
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

  // A file that doesn't exist reads as "", just like an empty one. Tests that care about the
  // difference also check Entries() or fs::exists.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Replaces any earlier content. The temporary stream closes at the end of the statement, so the
  // text is in the file before the next Run starts.
  static void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // The names in the work directory, the input files included.
  std::set<std::string> Entries() const {
    // Looks at the top level only: a subdirectory counts as one name and its contents are not
    // listed. The set removes the unspecified order of directory iteration.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The work directory's files but the input, each removed once read.
  std::map<std::string, std::string> TakeOutputs() {
    std::map<std::string, std::string> files;
    // Entries() returns a finished set, so removing files inside the loop doesn't disturb a
    // directory walk.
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

  int runs_ = 0;
  std::map<pid_t, std::pair<std::string, std::string>> streams_;
  // Must stay declared before root_, which refers to the path it holds; members are initialized in
  // declaration order.
  ScratchDir scratch_{"e2e"};
  const fs::path& root_ = scratch_.path();
  fs::path work_;
  fs::path templates_;
};

TEST_F(EndToEnd, WithoutInputFilesNothingIsCreated) {
  // In the second case each view option takes the word after it: -Lineo takes "-Parlo" and
  // -Parlo3D takes "Sort". That leaves no input, although the last word looks like one.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-3D", "-templates", "T", "-Lineo", "-Parlo", "-Parlo3D", "Sort"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(Run(args), Failure("no input files specified"));
    EXPECT_TRUE(Entries().empty());
  }
}

TEST_F(EndToEnd, TemplatesAsTheLastArgumentIsReportedBeforeAnyInput) {
  // The input exists and is valid, so the failure can come only from the option that lacks its
  // directory.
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
  // Comparing the whole set also catches files that were created in addition to the expected ones.
  EXPECT_EQ(Entries(), expected);
}

// Taking each template away in turn: whichever is missing, the run stops with
// its message, every output of the event file is as it was before, and no
// temporary file is left.
TEST_F(EndToEnd, AMissingTemplateLeavesEveryOutputAsItWas) {
  Write(work_ / "Sort.evt", kEvents);
  std::set<std::string> expected = {"Sort.evt"};
  for (const std::string& name : kDefaultTemplates) {
    Write(work_ / ("Sort" + name), "old " + name);
    expected.insert("Sort" + name);
  }
  for (std::size_t missing = 0; missing < kDefaultTemplates.size(); ++missing) {
    SCOPED_TRACE(kDefaultTemplates[missing]);
    fs::remove_all(templates_);
    WriteTemplates(kDefaultTemplates);
    fs::remove(templates_ / kDefaultTemplates[missing]);

    EXPECT_EQ(
        Run({"-templates", TemplateDir(), "Sort"}),
        Failure("unable to open input file: " + TemplateDir() + "/" + kDefaultTemplates[missing]));
    for (const std::string& name : kDefaultTemplates) {
      EXPECT_EQ(Read(work_ / ("Sort" + name)), "old " + name);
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
    // Taking the files away empties the directory, so the second run can't be credited with files
    // left by the first.
    std::map<std::string, std::string> builtins = TakeOutputs();

    args.insert(args.begin(), {"-templates", TESSEL_SOURCE_DIR "/src/templates"});
    ASSERT_EQ(Run(args), Success());
    EXPECT_EQ(TakeOutputs(), builtins);
    // Two empty maps would also be equal, so the count proves that files were made. The 3D list
    // adds the two 3DViewClass units to the 12 defaults.
    EXPECT_EQ(builtins.size(), options.empty() ? 12u : 14u);
  }
}

TEST_F(EndToEnd, AViewFileServesOnlyForItsName) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.i3", "ParloView.m3"});
  for (bool viewExists : {false, true}) {
    SCOPED_TRACE(viewExists ? "view file exists" : "no view file");
    if (viewExists) Write(work_ / "views" / "Fancy.prl", "not read\n");
    // The view name is the path without its directory and extension: "views/Fancy.prl" gives
    // Fancy, hence SortFancyParloView.i3. The run succeeds whether or not that file exists.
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
  // No output for Bad is listed, not even an empty one, so its parse must fail before its first
  // output is opened.
  EXPECT_EQ(Entries(), (std::set<std::string>{"Bad.evt", "Heap.evt", "HeapVLineoView.i3",
                                              "HeapVLineoView.m3"}));
  EXPECT_EQ(Read(work_ / "HeapVLineoView.m3"), "LineoView.m3 Heap V\n");
}

// Both template faults go to standard error, and leave the outputs as they
// were.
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
  Write(work_ / "SortFParloView.i3", "old");
  WriteTemplates({"ParloView.m3"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write(templates_ / "ParloView.i3", c.text);
    EXPECT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}), (Outcome{1, "", c.line}));
    EXPECT_EQ(Read(work_ / "SortFParloView.i3"), "old");
    EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "SortFParloView.i3"}));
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
            (Outcome{1, "tessel: unable to open output file: SortFParloView.m3\n",
                     "tessel: note: SortFParloView.m3: Is a directory\n"}));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "SortFParloView.m3"}));
}

// An output name that is a link replaces the file that the link leads to, as
// writing through the link did; a device behind a link is never replaced.
TEST_F(EndToEnd, AnOutputThatIsALinkReplacesWhatItLeadsTo) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.i3", "ParloView.m3"});
  Write(root_ / "elsewhere" / "Kept.i3", "old");
  fs::create_symlink(root_ / "elsewhere" / "Kept.i3", work_ / "SortFParloView.i3");
  fs::create_symlink("dangling.m3", work_ / "SortFParloView.m3");
  ASSERT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}), Success());
  EXPECT_TRUE(fs::is_symlink(work_ / "SortFParloView.i3"));
  EXPECT_EQ(Read(root_ / "elsewhere" / "Kept.i3"), "ParloView.i3 Sort F\n");
  EXPECT_TRUE(fs::is_symlink(work_ / "SortFParloView.m3"));
  EXPECT_EQ(Read(work_ / "dangling.m3"), "ParloView.m3 Sort F\n");

  fs::remove(work_ / "SortFParloView.m3");
  fs::create_symlink("/dev/null", work_ / "SortFParloView.m3");
  EXPECT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}),
            (Outcome{1, "tessel: unable to open output file: SortFParloView.m3\n",
                     "tessel: note: SortFParloView.m3: not a regular file\n"}));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(EndToEnd, ATemplateThatIsADirectoryCannotBeRead) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.m3"});
  fs::create_directory(templates_ / "ParloView.i3");
  EXPECT_EQ(Run({"-templates", TemplateDir() + "/", "-Parlo", "F", "Sort"}),
            Failure("unable to read " + TemplateDir() + "/ParloView.i3"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt"}));
}

// A small file system of its own at path, while the object lives; only root
// may mount one.
class SmallDisk {
 public:
  SmallDisk(const fs::path& path, const char* size) : path_(path) {
    fs::create_directories(path);
    std::string options = std::string("size=") + size;
    mounted_ =
        geteuid() == 0 && mount("tessel-test", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

  // Fills what is left with one file.
  void Fill() const {
    std::ofstream filler(path_ / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// A full disk fails the write of a long output, or the close of a short one
// whose bytes were held back; either way the outputs there before stay as they
// were, and the temporary file is gone.
TEST_F(EndToEnd, AFullDiskLeavesTheOutputsAsTheyWere) {
  struct Case {
    std::size_t size;
    std::string message;
  };
  const std::vector<Case> cases = {{100, "unable to close output file: SortFParloView.i3"},
                                   {70000, "unable to write file SortFParloView.i3"}};
  SmallDisk disk(work_, "256k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  Write(work_ / "Sort.evt", kEvents);
  Write(work_ / "SortFParloView.i3", "old i3");
  Write(work_ / "SortFParloView.m3", "old m3");
  WriteTemplates({"ParloView.m3"});
  disk.Fill();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Write(templates_ / "ParloView.i3", std::string(c.size - 1, 'x') + "\n");
    EXPECT_EQ(Run({"-templates", TemplateDir(), "-Parlo", "F", "Sort"}),
              (Outcome{1, "tessel: " + c.message + "\n",
                       "tessel: note: SortFParloView.i3: No space left on device\n"}));
    EXPECT_EQ(Read(work_ / "SortFParloView.i3"), "old i3");
    EXPECT_EQ(Read(work_ / "SortFParloView.m3"), "old m3");
    EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "SortFParloView.i3",
                                                "SortFParloView.m3", "filler"}));
  }
}

// An output name too long for the file system is found before any file of the
// event file takes its name, even when the shorter names before it fit.
TEST_F(EndToEnd, AnOutputNameTooLongForTheFileSystemWritesNothing) {
  const std::string alg(240, 'A');  // AlgClass.i3 fits, TranscriptView.i3 does not
  Write(work_ / (alg + ".evt"), kEvents);
  EXPECT_EQ(Run({alg}),
            (Outcome{1, "tessel: unable to open output file: " + alg + "TranscriptView.i3\n",
                     "tessel: note: " + alg + "TranscriptView.i3: File name too long\n"}));
  EXPECT_EQ(Entries(), std::set<std::string>{alg + ".evt"});
}

// With --write-if-changed, a unit that comes out as it was keeps its file,
// time stamp and all; the one that changed is replaced.
TEST_F(EndToEnd, WriteIfChangedReplacesOnlyTheUnitsThatChanged) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates(kDefaultTemplates);
  ASSERT_EQ(Run({"-templates", TemplateDir(), "Sort"}), Success());
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
  std::map<std::string, std::uintmax_t> inodes;
  for (const std::string& name : kDefaultTemplates) {
    fs::last_write_time(work_ / ("Sort" + name), past);
    struct stat info;
    ASSERT_EQ(stat((work_ / ("Sort" + name)).c_str(), &info), 0);
    inodes[name] = info.st_ino;
  }
  Write(templates_ / "IE.m3", "changed #(_ALGNAME_)\n");
  ASSERT_EQ(Run({"--write-if-changed", "-templates", TemplateDir(), "Sort"}), Success());
  for (const std::string& name : kDefaultTemplates) {
    SCOPED_TRACE(name);
    fs::path output = work_ / ("Sort" + name);
    bool changed = name == "IE.m3";
    EXPECT_EQ(Read(output), changed ? "changed Sort\n" : name + " Sort\n");
    EXPECT_EQ(fs::last_write_time(output) == past, !changed);
    struct stat info;
    ASSERT_EQ(stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_ino == inodes[name], !changed);
  }
  EXPECT_EQ(Entries().size(), kDefaultTemplates.size() + 1);
}

// A terminated run removes its temporary files, and the outputs there before
// stay as they were. The run is stopped as soon as its first temporary file
// appears, which a large event file makes it reach well before its end.
TEST_F(EndToEnd, ATerminatedRunLeavesTheOutputsAsTheyWere) {
  std::string events;
  for (int i = 0; i < 50000; ++i)
    events += "OUTPUT Event" + std::to_string(i) + " (a, b: INTEGER);\n";
  Write(work_ / "Sort.evt", events);
  std::set<std::string> expected = {"Sort.evt"};
  for (const std::string& name : kDefaultTemplates) {
    Write(work_ / ("Sort" + name), "old " + name);
    expected.insert("Sort" + name);
  }
  pid_t pid = Start({"Sort"});
  bool begun = false;
  for (int poll = 0; poll < 100000 && !begun; ++poll) {
    for (const std::string& name : Entries()) begun = begun || name.ends_with(".tmp");
  }
  ASSERT_TRUE(begun) << "no temporary file seen";
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status)) GTEST_SKIP() << "the run ended before the signal came";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Entries(), expected);
  for (const std::string& name : kDefaultTemplates) {
    EXPECT_EQ(Read(work_ / ("Sort" + name)), "old " + name);
  }
}

// Runs at once that share one depfile never meet in a temporary file: every
// one succeeds, and the depfile is whole.
TEST_F(EndToEnd, RunsAtOnceShareADepfile) {
  Write(work_ / "Sort.evt", kEvents);
  const std::string rule = "SortFParloView.i3 \\\nSortFParloView.m3: \\\n  Sort.evt\n";
  for (int round = 0; round < 25; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < 4; ++i)
      runs.push_back(Start({"--depfile", "Sort.d", "-Parlo", "F", "Sort"}));
    for (pid_t pid : runs) EXPECT_EQ(Wait(pid), Success()) << "round " << round;
    ASSERT_EQ(Read(work_ / "Sort.d"), rule) << "round " << round;
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "Sort.d", "SortFParloView.i3",
                                              "SortFParloView.m3"}));
}

// A depfile's name that would replace something else is refused before
// anything is written: a device, the event file, a template that the run reads.
TEST_F(EndToEnd, ADepfileNameThatIsNoDepfileIsRefused) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"ParloView.i3", "ParloView.m3"});
  fs::create_symlink("/dev/null", work_ / "null.d");
  const std::string other = "; name another file for the make rule\n";
  const std::pair<std::string, std::string> cases[] = {
      {"null.d", "tessel: depfile null.d is not a regular file; name a file for the make rule\n"},
      {"./Sort.evt",
       "tessel: depfile ./Sort.evt is also a file that the run reads or writes "
       "(Sort.evt)" +
           other},
      {TemplateDir() + "/ParloView.m3", "tessel: depfile " + TemplateDir() +
                                            "/ParloView.m3 is also a file that the run reads or "
                                            "writes (" +
                                            TemplateDir() + "/ParloView.m3)" + other},
      {"SortFParloView.i3",
       "tessel: depfile SortFParloView.i3 is also a file that the run reads "
       "or writes (SortFParloView.i3)" +
           other},
  };
  for (const auto& [depfile, message] : cases) {
    SCOPED_TRACE(depfile);
    EXPECT_EQ(Run({"--depfile", depfile, "-templates", TemplateDir(), "-Parlo", "F", "Sort"}),
              (Outcome{1, "", message}));
    EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "null.d"}));
    EXPECT_EQ(Read(work_ / "Sort.evt"), kEvents);
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The outputs go into the -o directory, --list-outputs names them without
// writing anything, and the depfile is renamed into place beside them.
TEST_F(EndToEnd, BuildsGetTheOutputsNamedAndTheirDependencies) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates({"LineoView.i3", "LineoView.m3"});
  std::vector<std::string> args = {"-templates", TemplateDir(), "-Lineo", "D", "-o", "gen", "Sort"};
  // A copy, so that the later runs with args really write.
  std::vector<std::string> listing = args;
  listing.push_back("--list-outputs");
  EXPECT_EQ(Run(listing), (Outcome{0, "gen/SortDLineoView.i3\ngen/SortDLineoView.m3\n", ""}));
  EXPECT_EQ(Entries(), std::set<std::string>{"Sort.evt"});

  // gen doesn't exist yet. Listing worked without it, but a real run must refuse and create
  // nothing.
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
  // The exact set also shows that no temporary depfile remains in gen.
  EXPECT_EQ(written, (std::set<std::string>{"Sort.d", "SortDLineoView.i3", "SortDLineoView.m3"}));
  EXPECT_EQ(Read(work_ / "gen" / "SortDLineoView.m3"), "LineoView.m3 Sort D\n");
  // Both outputs are targets of one rule. Its prerequisites are the event file, then the templates
  // in output order.
  EXPECT_EQ(Read(work_ / "gen" / "Sort.d"),
            "gen/SortDLineoView.i3 \\\ngen/SortDLineoView.m3: \\\n  Sort.evt \\\n  " +
                TemplateDir() + "/LineoView.i3 \\\n  " + TemplateDir() + "/LineoView.m3\n");
}

TEST_F(EndToEnd, ADepfileThatCannotBeWrittenFailsTheRunAndLeavesNoTemporaryFile) {
  Write(work_ / "Sort.evt", kEvents);
  EXPECT_EQ(Run({"--depfile", "none/Sort.d", "-Parlo", "F", "Sort"}),
            (Outcome{1, "", "tessel: unable to write depfile none/Sort.d\n"}));
  EXPECT_EQ(Entries(),
            (std::set<std::string>{"Sort.evt", "SortFParloView.i3", "SortFParloView.m3"}));
}

// How often --verify reports a unit nested past the checkers' limit, as
// "line N: nesting deeper than 256 levels"; what leads the line number is the
// driver's.
std::size_t NestingFaults(const std::string& err) {
  const std::string fault = ": nesting deeper than 256 levels";
  std::size_t count = 0;
  for (std::size_t at = err.find(fault); at != std::string::npos; at = err.find(fault, at + 1)) {
    std::size_t number = err.find_last_not_of("0123456789", at - 1) + 1;
    count += number < at && number >= 5 && err.compare(number - 5, 5, "line ") == 0;
  }
  return count;
}

// The ALGDATA text goes into the algorithm class's interface, whose check
// must end in a fault rather than in a stack overflow.
TEST_F(EndToEnd, VerifyReportsAlgDataNestedTooDeep) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"10,000 parentheses", "x: INTEGER := " + Repeat("(", 10000) + "1" + Repeat(")", 10000)},
      {"200,000 REF", "x: " + Repeat("REF ", 200000) + "INTEGER"},
      {"10,000 records", "x: " + Repeat("RECORD f: ", 10000) + "INTEGER" + Repeat(" END", 10000)},
      {"10,000 subscripts", "x := " + Repeat("a[", 10000) + "0" + Repeat("]", 10000)},
  };
  for (const auto& [name, field] : cases) {
    SCOPED_TRACE(name);
    Write(work_ / "Sort.evt", "ALGDATA\n  " + field + ";\n\nOUTPUT Swap (i, j: INTEGER);\n");
    Outcome outcome = Run({"--verify", "Sort"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(NestingFaults(outcome.out + outcome.err), 1u) << outcome.err;
  }
}

// Templates nested too deep: the check of the units that they make of a
// probe, which every run does, and --verify each end in good order.
TEST_F(EndToEnd, TemplatesNestedTooDeepAreReportedByVerify) {
  Write(work_ / "Sort.evt", kEvents);
  WriteTemplates(kDefaultTemplates);
  Write(templates_ / "AlgClass.m3", "MODULE #(_ALGNAME_)AlgClass;\nBEGIN\n" +
                                        Repeat("BEGIN\n", 100000) + Repeat("END;\n", 100000) +
                                        "END #(_ALGNAME_)AlgClass.\n");
  Write(templates_ / "EventData.lay", Repeat("(VBox ", 100000) + Repeat(")", 100000) + "\n");
  EXPECT_EQ(Run({"-templates", TemplateDir(), "Sort"}), Success());
  Outcome verified = Run({"--verify", "-templates", TemplateDir(), "Sort"});
  EXPECT_EQ(verified.status, 1);
  EXPECT_EQ(NestingFaults(verified.out + verified.err), 2u) << verified.err;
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

// --fix replaces the event file as an output is replaced: through a link, the
// file that it leads to, which keeps its permissions; nothing else is left.
TEST_F(EndToEnd, FixReplacesTheEventFileKeepingItsPermissions) {
  const fs::path real = root_ / "elsewhere" / "Sort.evt";
  Write(real, "IMPORT Fmt.Int;\nOUTPUT BEGIN (i: INTEGER);\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, work_ / "Sort.evt");
  EXPECT_EQ(Run({"--fix", "--check", "Sort"}),
            (Outcome{0, "", "tessel: note: Sort.evt: applied 2 fixes\n"}));
  EXPECT_TRUE(fs::is_symlink(work_ / "Sort.evt"));
  EXPECT_EQ(Read(real), "IMPORT Fmt;\nOUTPUT Begin (i: INTEGER);\n");
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(), std::set<std::string>{"Sort.evt"});
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
  // Fixed, the file has nothing more to fix, and the run writes its units.
  EXPECT_EQ(Run({"--fix", "Sort"}), Success());
  EXPECT_EQ(Entries().size(), 1 + kDefaultTemplates.size());
}

// A full disk fails the fixed file's close, as it fails an output's, and the
// event file stays as it was.
TEST_F(EndToEnd, AFixThatCannotBeWrittenLeavesTheEventFileAsItWas) {
  SmallDisk disk(work_, "64k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string text = "OUTPUT BEGIN (i: INTEGER);\n";
  Write(work_ / "Sort.evt", text);
  disk.Fill();
  EXPECT_EQ(Run({"--fix", "Sort"}), (Outcome{1, "",
                                             "tessel: unable to close output file: Sort.evt\n"
                                             "tessel: note: Sort.evt: No space left on device\n"}));
  EXPECT_EQ(Read(work_ / "Sort.evt"), text);
  EXPECT_EQ(Entries(), (std::set<std::string>{"Sort.evt", "filler"}));
}

}  // namespace
