// The user documentation under docs/ and the event files under examples/ must
// stay true to the program. The examples in the docs are fenced blocks whose
// info string says what they are:
//
//   ```evt name=N                       an event file; it parses, or fails with
//   ```message of=N                     exactly this message
//   ```algdata of=N                     the ALGDATA text that N captures
//   ```template name=T [evt=N alg=A view=V]   a template, expanded over N
//   ```output of=T                      exactly what T gives
//   ```modula-3 excerpt=BUILTIN evt=N [alg=A view=V]
//                                       text that the built-in template gives
//   ```console [file=PATH:SOURCE] [dir=PATH] [fail=KIND:PATH] [builtins=none] [stderr]
//                                       (KIND: open, read, write, close, rename,
//                                       full; "-interrupted" after read, write
//                                       or close; full:stdout fills standard
//                                       output)
//                                       "$ tessel ..." with its output, then
//                                       "$ ls -1 [DIR/][PREFIX*]" or "$ cat FILE"
//   ```make [file=PATH:SOURCE] [touch=PATH] [keep=PATH]
//                                       a Makefile, run by make with the real
//                                       program; SOURCE is a file or a
//                                       directory of the source tree. Once
//                                       built, nothing is to be done until a
//                                       touched file is newer; the run after a
//                                       touch leaves each kept file as it was
//   ```text                             anything that is not checked
//
// A SOURCE is a block name of the same doc, a path in the source tree, or one
// of the generated texts below whose name begins with "@". The console runs the
// driver in-process on a fake file system, so it shows exactly what the program
// prints. An HTML comment before a table makes the table checked too:
// "<!-- messages -->" (each message shown by an example of the doc),
// "<!-- expected-texts -->" (each syntax error's expected text shown) and
// "<!-- imports of=T,... -->" (exactly the interfaces those templates import)
// and "<!-- codes -->" (every code of the diagnostics, in order).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Diagnostic.h"
#include "Driver.h"
#include "EventFile.h"
#include "FakeFileLayer.h"
#include "FileLayer.h"
#include "Generated.h"
#include "LayoutChecker.h"
#include "Modula3Checker.h"
#include "ScratchDir.h"
#include "ShownDiagnostics.h"
#include "Template.h"
#include "TemplateBundle.h"
#include "UnitText.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = TESSEL_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// A fenced block of a doc: its language, attributes and text, each line of
// which ends with a line feed.
struct Block {
  int line = 0;
  std::string lang;
  std::multimap<std::string, std::string> attrs;
  std::set<std::string> flags;
  std::string text;

  std::optional<std::string> Attr(const std::string& key) const {
    auto it = attrs.find(key);
    if (it == attrs.end()) return std::nullopt;
    return it->second;
  }
};

struct Doc {
  std::string name;
  std::string text;
  std::vector<Block> blocks;

  const Block* Named(const std::string& lang, std::string_view blockName) const {
    for (const Block& b : blocks) {
      if (b.lang == lang && b.Attr("name") == blockName) return &b;
    }
    return nullptr;
  }
  const Block* Of(const std::string& lang, std::string_view blockName) const {
    for (const Block& b : blocks) {
      if (b.lang == lang && b.Attr("of") == blockName) return &b;
    }
    return nullptr;
  }
  std::string Where(const Block& b) const { return name + ":" + std::to_string(b.line); }
};

Block OpenBlock(std::string_view info, int line) {
  Block block;
  block.line = line;
  std::vector<std::string> words = Words(info);
  if (words.empty()) return block;
  block.lang = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::size_t eq = words[i].find('=');
    if (eq == std::string::npos) {
      block.flags.insert(words[i]);
    } else {
      block.attrs.emplace(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
  }
  return block;
}

Doc ReadDoc(const fs::path& path) {
  Doc doc{path.filename().string(), ReadFile(path), {}};
  std::optional<Block> open;
  int number = 0;
  for (const std::string& line : Lines(doc.text)) {
    ++number;
    if (!line.starts_with("```")) {
      if (open) open->text += line + "\n";
    } else if (open) {
      doc.blocks.push_back(*open);
      open.reset();
    } else {
      open = OpenBlock(std::string_view(line).substr(3), number);
    }
  }
  EXPECT_FALSE(open) << doc.name << ":" << number << ": unclosed block";
  return doc;
}

const std::vector<Doc>& Docs() {
  static const std::vector<Doc> docs = [] {
    std::vector<Doc> all;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir / "docs")) {
      if (entry.path().extension() == ".md") all.push_back(ReadDoc(entry.path()));
    }
    std::sort(all.begin(), all.end(), [](const Doc& a, const Doc& b) { return a.name < b.name; });
    return all;
  }();
  return docs;
}

// Inputs that a doc can name but not show.
std::optional<std::string> GeneratedSource(std::string_view name) {
  if (name == "@long-identifier") return "OUTPUT " + std::string(257, 'a') + ";\n";
  if (name == "@long-import") return "ALGDATA\n$" + std::string(1025, 'A') + "\n\n";
  if (name == "@nul-inside") {
    return std::string("OUTPUT Swap (i, j: CARDINAL);\n\0UPDATE Mark (i: CARDINAL);\n", 58);
  }
  if (name == "@nul-and-reserved-word") {
    return std::string("OUTPUT BEGIN;\n\0UPDATE Mark;\n", 28);
  }
  if (name == "@byte-order-mark") return "\xEF\xBB\xBFOUTPUT Swap (i, j: CARDINAL);\n";
  if (name == "@latin-1") return "OUTPUT Caf\xE9 (i: CARDINAL);\n";
  if (name == "@form-feed") return "OUTPUT Swap (i, j: CARDINAL);\n\f\nUPDATE Mark;\n";
  return std::nullopt;
}

std::optional<std::string> Source(const Doc& doc, const std::string& name) {
  if (name.starts_with("@")) return GeneratedSource(name);
  if (name.find('/') != std::string::npos) return ReadFile(kSourceDir / name);
  for (const char* lang : {"evt", "template"}) {
    if (const Block* block = doc.Named(lang, name)) return block->text;
  }
  return std::nullopt;
}

std::optional<std::string> ParseError(const std::string& text) {
  EventFile file;
  return Shown(EventFile::Parse(*MemoryReader(text), file));
}

// The message without its final line feed.
std::string Message(const Block& block) {
  std::string text = block.text;
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

class NoTexts final : public NamedTexts {
 public:
  std::optional<std::string_view> LookUp(std::string_view) override { return std::nullopt; }
};

TEST(Docs, AreThere) {
  std::vector<std::string> names;
  for (const Doc& doc : Docs()) names.push_back(doc.name);
  EXPECT_THAT(names, testing::IsSupersetOf({"command-line.md", "diagnostics.md", "event-files.md",
                                            "generated-files.md", "templates.md"}));
}

TEST(Docs, EveryBlockIsOfAKindThatIsCheckedOrSaysItIsNot) {
  for (const Doc& doc : Docs()) {
    for (const Block& b : doc.blocks) {
      SCOPED_TRACE(doc.Where(b));
      if (b.lang == "evt" || b.lang == "template") {
        EXPECT_TRUE(b.Attr("name")) << "needs a name";
        EXPECT_EQ(doc.Named(b.lang, b.Attr("name").value_or("")), &b) << "name used twice";
      } else if (b.lang == "output") {
        const Block* t = doc.Named("template", b.Attr("of").value_or(""));
        EXPECT_TRUE(t && t->Attr("evt")) << "output of no template with an event file";
      } else if (b.lang == "message" || b.lang == "algdata") {
        EXPECT_TRUE(Source(doc, b.Attr("of").value_or(""))) << "of no event file";
      } else if (b.lang == "modula-3") {
        EXPECT_TRUE(b.Attr("excerpt") && b.Attr("evt")) << "needs excerpt= and evt=";
      } else {
        EXPECT_THAT(b.lang, testing::AnyOf("console", "make", "text")) << "unknown kind of block";
      }
    }
  }
}

TEST(Docs, EventFilesParseOrFailWithTheMessageShown) {
  for (const Doc& doc : Docs()) {
    for (const Block& b : doc.blocks) {
      SCOPED_TRACE(doc.Where(b));
      if (b.lang == "evt" && !doc.Of("message", b.Attr("name").value_or(""))) {
        EXPECT_EQ(ParseError(b.text), std::nullopt);
      } else if (b.lang == "message") {
        EXPECT_EQ(ParseError(Source(doc, b.Attr("of").value_or("")).value_or("")), Message(b));
      } else if (b.lang == "algdata") {
        EventFile file;
        std::string text = Source(doc, b.Attr("of").value_or("")).value_or("");
        ASSERT_EQ(EventFile::Parse(*MemoryReader(text), file), std::nullopt);
        ASSERT_TRUE(file.algData);
        EXPECT_EQ(file.algData->text, b.text);
      }
    }
  }
}

TEST(Docs, TemplatesGiveExactlyTheOutputShown) {
  for (const Doc& doc : Docs()) {
    for (const Block& b : doc.blocks) {
      if (b.lang != "template" || !b.Attr("evt")) continue;
      SCOPED_TRACE(doc.Where(b));
      const Block* shown = doc.Of("output", b.Attr("name").value_or(""));
      ASSERT_NE(shown, nullptr) << "no output shown";
      EventFile file;
      ASSERT_EQ(EventFile::Parse(*MemoryReader(Source(doc, *b.Attr("evt")).value_or("")), file),
                std::nullopt);
      MemoryWriter out;
      std::optional<std::string> view = b.Attr("view");
      EXPECT_EQ(Template::Generate(file, b.Attr("alg").value_or("Sort"), view, b.text, out),
                Template::Result::Done);
      EXPECT_EQ(out.text(), shown->text);
    }
  }
}

TEST(Docs, ExcerptsAreWhatTheBuiltinTemplatesWrite) {
  for (const Doc& doc : Docs()) {
    for (const Block& b : doc.blocks) {
      if (!b.Attr("excerpt")) continue;
      SCOPED_TRACE(doc.Where(b));
      std::optional<std::string> view = b.Attr("view");
      std::string generated =
          GenerateBuiltin(*b.Attr("excerpt"), Source(doc, b.Attr("evt").value_or("")).value_or(""),
                          b.Attr("alg").value_or("Sort"), view);
      EXPECT_THAT(generated, testing::HasSubstr(b.text));
    }
  }
}

// A console block's commands, run on a fake file system set up from its attributes.
class ConsoleRun {
 public:
  ConsoleRun(const Doc& doc, const Block& block) : doc_(doc), block_(block) {
    for (auto [it, end] = block.attrs.equal_range("file"); it != end; ++it) AddFile(it->second);
    for (auto [it, end] = block.attrs.equal_range("dir"); it != end; ++it) {
      fs_.directories.insert(it->second);
    }
    for (auto [it, end] = block.attrs.equal_range("fail"); it != end; ++it) AddFault(it->second);
  }

  // The transcript: each command of the block, followed by what it prints.
  std::string Transcript() {
    std::string transcript;
    for (const std::string& line : Lines(block_.text)) {
      if (!line.starts_with("$ ")) continue;
      transcript += line + "\n";
      for (const std::string& out : Run(Words(line.substr(2)))) transcript += out + "\n";
    }
    return transcript;
  }

 private:
  void AddFile(const std::string& value) {
    std::size_t colon = value.find(':');
    std::string path = value.substr(0, colon);
    std::optional<std::string> text =
        Source(doc_, colon == std::string::npos ? path : value.substr(colon + 1));
    EXPECT_TRUE(text) << "no source for " << value;
    fs_.files[path] = text.value_or("");
  }

  void AddFault(const std::string& value) {
    std::size_t colon = value.find(':');
    std::string kind = value.substr(0, colon);
    std::string path = value.substr(colon + 1);
    using Fault = FakeFileSystem::Fault;
    if (kind == "open") {
      fs_.unopenable.insert(path);
    } else if (kind == "read") {
      fs_.readFaults[path] = Fault{IoStatus::Failed, {"Is a directory"}, 0};
    } else if (kind == "read-interrupted") {
      fs_.readFaults[path] = Fault{IoStatus::Interrupted, {}, 0};
    } else if (kind == "write") {
      fs_.writeFaults[path] = Fault{IoStatus::Failed, {}, 0};
    } else if (kind == "write-interrupted") {
      fs_.writeFaults[path] = Fault{IoStatus::Interrupted, {}, 0};
    } else if (kind == "close") {
      fs_.closeFaults[path] = Fault{IoStatus::Failed, {}, 0};
    } else if (kind == "close-interrupted") {
      fs_.closeFaults[path] = Fault{IoStatus::Interrupted, {}, 0};
    } else if (kind == "rename") {
      fs_.unrenamable.insert(path);
    } else if (kind == "full") {  // the disk under PATH, or standard output ("full:stdout")
      if (path == "stdout") {
        fs_.stdoutFailure = "No space left on device";
      } else {
        fs_.writeFaults[path] = Fault{IoStatus::Failed, {"No space left on device"}, 0};
      }
    } else {
      ADD_FAILURE() << "unknown fault " << value;
    }
  }

  std::vector<std::string> Run(const std::vector<std::string>& command) {
    if (command[0] == "tessel") return Tessel({command.begin() + 1, command.end()});
    if (command[0] == "ls" && command.size() <= 3)
      return List(command.size() == 3 ? command[2] : "*");
    if (command[0] == "cat" && command.size() == 2) return Lines(fs_.files[command[1]]);
    ADD_FAILURE() << "unknown command " << command[0];
    return {};
  }

  std::vector<std::string> Tessel(const std::vector<std::string>& args) {
    NoTexts none;
    NamedTexts& builtins = block_.Attr("builtins") == "none"
                               ? static_cast<NamedTexts&>(none)
                               : static_cast<NamedTexts&>(TemplateBundle::Get());
    fs_.console.clear();
    fs_.out.clear();
    fs_.err.clear();
    int status = tessel::Run(args, fs_, builtins);
    EXPECT_TRUE(status == 0 || status == 1) << status;
    // A failed run's line of text goes to standard output, or, where the block
    // says stderr, to standard error; with the diagnostics as data, standard
    // output may hold them instead.
    if (status == 1) {
      EXPECT_EQ(!fs_.out.starts_with("tessel: "), block_.flags.count("stderr") == 1) << fs_.console;
    }
    return Lines(fs_.console);
  }

  // The entries of the current directory, or of the pattern's directory, that
  // begin with the pattern's prefix, named as ls names them.
  std::vector<std::string> List(const std::string& pattern) {
    EXPECT_TRUE(pattern.ends_with('*')) << "ls takes a prefix and a star";
    std::size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    std::string prefix = pattern.substr(dir.size(), pattern.size() - 1 - dir.size());
    std::set<std::string> entries;
    for (const auto& [path, text] : fs_.files) {
      if (!path.starts_with(dir)) continue;
      std::string entry = path.substr(dir.size(), path.find('/', dir.size()) - dir.size());
      if (entry.starts_with(prefix)) entries.insert(dir + entry);
    }
    return {entries.begin(), entries.end()};
  }

  const Doc& doc_;
  const Block& block_;
  FakeFileSystem fs_;
};

TEST(Docs, CommandsPrintWhatIsShown) {
  for (const Doc& doc : Docs()) {
    for (const Block& b : doc.blocks) {
      if (b.lang != "console") continue;
      SCOPED_TRACE(doc.Where(b));
      EXPECT_TRUE(b.text.starts_with("$ tessel")) << "a console block runs tessel first";
      EXPECT_EQ(ConsoleRun(doc, b).Transcript(), b.text);
    }
  }
}

struct ShellRun {
  int status = -1;
  std::string output;  // standard output and standard error
};

ShellRun RunShell(const ScratchDir& scratch, const fs::path& dir, const std::string& command) {
  fs::path log = scratch.path() / "log";
  std::string line = "cd '" + dir.string() + "' && " + command + " >'" + log.string() + "' 2>&1";
  int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
}

// Every file under dir, and the time it was last written.
std::map<fs::path, fs::file_time_type> Stamps(const fs::path& dir) {
  std::map<fs::path, fs::file_time_type> stamps;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) stamps[entry.path()] = entry.last_write_time();
  }
  return stamps;
}

// Makes every file under dir as old as age, so that a later change shows.
void Age(const fs::path& dir, std::chrono::seconds age) {
  fs::file_time_type then = fs::file_time_type::clock::now() - age;
  for (const auto& [path, stamp] : Stamps(dir)) fs::last_write_time(path, then);
}

// The Makefiles of the docs run the real program: the first make generates,
// the next finds nothing to do, and each file that the block touches makes
// it generate again. Where the block keeps files, the touch changes no unit,
// so the run leaves them as they were. Such a Makefile stands the run for the
// units with a stamp that is newer than they are, so make -q reports them,
// and a further make is checked to generate nothing and write nothing instead.
TEST(Docs, MakefilesGenerateOnceAndAgainOnlyAfterAChange) {
  using std::chrono::seconds;
  int makefiles = 0;
  for (const Doc& doc : Docs()) {
    for (const Block& b : doc.blocks) {
      if (b.lang != "make") continue;
      ++makefiles;
      SCOPED_TRACE(doc.Where(b));
      ScratchDir scratch("docs");
      fs::path work = scratch.path() / "work";
      fs::create_directories(work);
      std::ofstream(work / "Makefile") << b.text;
      for (auto [it, end] = b.attrs.equal_range("file"); it != end; ++it) {
        std::size_t colon = it->second.find(':');
        fs::path target = work / it->second.substr(0, colon);
        fs::create_directories(target.parent_path());
        fs::copy(kSourceDir / it->second.substr(colon + 1), target, fs::copy_options::recursive);
      }
      const std::string make = "make TESSEL='" TESSEL_BINARY "'";
      const std::string generates = TESSEL_BINARY " ";
      ShellRun first = RunShell(scratch, work, make);
      ASSERT_EQ(first.status, 0) << first.output;
      EXPECT_THAT(first.output, testing::HasSubstr(generates)) << "the first make generates";

      Age(work, seconds(100));
      std::map<fs::path, fs::file_time_type> built = Stamps(work);
      EXPECT_EQ(RunShell(scratch, work, make + " -q").status, 0) << "make -q: work to do";
      ShellRun second = RunShell(scratch, work, make);
      EXPECT_EQ(second.status, 0) << second.output;
      EXPECT_THAT(second.output, testing::Not(testing::HasSubstr(generates)));
      EXPECT_EQ(Stamps(work), built) << "the second make wrote files";

      auto [keep, keepEnd] = b.attrs.equal_range("keep");
      for (auto [it, end] = b.attrs.equal_range("touch"); it != end; ++it) {
        SCOPED_TRACE("touching " + it->second);
        Age(work, seconds(100));
        fs::last_write_time(work / it->second, fs::file_time_type::clock::now() - seconds(50));
        std::map<fs::path, fs::file_time_type> touched = Stamps(work);
        EXPECT_EQ(RunShell(scratch, work, make + " -q").status, 1);
        ShellRun again = RunShell(scratch, work, make);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_THAT(again.output, testing::HasSubstr(generates));
        for (auto kept = keep; kept != keepEnd; ++kept) {
          fs::path path = work / kept->second;
          EXPECT_EQ(fs::last_write_time(path), touched.at(path)) << kept->second << " was written";
        }
        if (keep == keepEnd) {
          EXPECT_EQ(RunShell(scratch, work, make + " -q").status, 0);
        } else {
          std::map<fs::path, fs::file_time_type> rebuilt = Stamps(work);
          ShellRun further = RunShell(scratch, work, make);
          EXPECT_EQ(further.status, 0) << further.output;
          EXPECT_THAT(further.output, testing::Not(testing::HasSubstr(generates)));
          EXPECT_EQ(Stamps(work), rebuilt) << "a further make wrote files";
        }
      }
    }
  }
  EXPECT_GE(makefiles, 1);
}

// On a fresh machine, each of the README's two commands installs what it
// needs first: the one that passes the tests what CI installs, the one that
// runs the program some of that.
TEST(Readme, CommandsInstallWhatCiInstalls) {
  const std::string install = "apt-get install -y ";
  std::vector<std::string> commands;
  for (const std::string& line : Lines(ReadFile(kSourceDir / "README.md"))) {
    if (line.find(install) != std::string::npos) commands.push_back(line);
  }
  ASSERT_EQ(commands.size(), 2u);
  // As root, where sudo may not exist, or through sudo.
  for (const std::string& command : commands) {
    EXPECT_THAT(command, testing::StartsWith("    $(command -v sudo) sh -c 'apt-get update && "));
  }
  EXPECT_THAT(commands[0], testing::EndsWith("../build/release/tessel ../examples/Sort && ls)"));
  EXPECT_THAT(commands[1], testing::EndsWith("&& cmake --workflow --preset test"));
  auto installed = [&](const std::string& command) {
    std::size_t start = command.find(install) + install.size();
    return Words(command.substr(start, command.find('\'', start) - start));
  };

  std::string ci = ReadFile(kSourceDir / ".ci" / "run");
  std::size_t open = ci.find("packages=(");
  ASSERT_NE(open, std::string::npos);
  open += std::string("packages=(").size();
  std::vector<std::string> ciPackages = Words(ci.substr(open, ci.find(')', open) - open));
  std::vector<std::string> tested = installed(commands[1]);
  EXPECT_EQ(std::set<std::string>(tested.begin(), tested.end()),
            std::set<std::string>(ciPackages.begin(), ciPackages.end()));
  EXPECT_EQ(tested.size(), ciPackages.size());
  EXPECT_THAT(ciPackages, testing::IsSupersetOf(installed(commands[0])));
}

TEST(Docs, EveryTemplateIsExpandedOrRun) {
  for (const Doc& doc : Docs()) {
    std::set<std::string> run;
    for (const Block& b : doc.blocks) {
      for (auto [it, end] = b.attrs.equal_range("file"); it != end; ++it) {
        run.insert(it->second.substr(it->second.find(':') + 1));
      }
    }
    for (const Block& b : doc.blocks) {
      if (b.lang != "template" || b.Attr("evt")) continue;
      EXPECT_TRUE(run.count(b.Attr("name").value_or("")))
          << doc.Where(b) << ": template never used";
    }
  }
}

// The rows of the table that follows the marker line, as lists of cells.
std::vector<std::vector<std::string>> TableAfter(const std::vector<std::string>& lines,
                                                 std::size_t marker) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = marker + 3; i < lines.size() && lines[i].starts_with("|"); ++i) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t c = 1; c < lines[i].size(); ++c) {
      if (lines[i][c] == '|' && lines[i][c - 1] != '\\') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += lines[i][c];
      }
    }
    rows.push_back(cells);
  }
  return rows;
}

std::vector<std::string> CodeSpans(std::string_view cell) {
  std::vector<std::string> spans;
  for (std::size_t open = cell.find('`'); open != std::string_view::npos;) {
    std::size_t close = cell.find('`', open + 1);
    if (close == std::string_view::npos) break;
    spans.emplace_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return spans;
}

struct MarkedTable {
  std::string marker;  // the comment's first word after "<!--"
  std::string attrs;   // the rest of the comment
  std::vector<std::vector<std::string>> rows;
};

std::vector<MarkedTable> MarkedTables(const Doc& doc) {
  std::vector<MarkedTable> tables;
  std::vector<std::string> lines = Lines(doc.text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("<!-- ")) continue;
    std::vector<std::string> words = Words(lines[i].substr(5, lines[i].size() - 9));
    std::string attrs = words.size() > 1 ? words[1] : "";
    tables.push_back({words.at(0), attrs, TableAfter(lines, i)});
    EXPECT_FALSE(tables.back().rows.empty()) << doc.name << ":" << i + 1 << ": no table";
  }
  return tables;
}

// The texts that the doc's checked examples show the program printing.
std::string ShownOutputs(const Doc& doc) {
  std::string shown;
  for (const Block& b : doc.blocks) {
    if (b.lang == "message" || b.lang == "console") shown += b.text;
  }
  return shown;
}

TEST(Docs, EveryListedMessageIsShownByACheckedExample) {
  for (const Doc& doc : Docs()) {
    std::string shown = ShownOutputs(doc);
    for (const MarkedTable& table : MarkedTables(doc)) {
      for (const std::vector<std::string>& row : table.rows) {
        std::vector<std::string> spans = CodeSpans(row.at(0));
        ASSERT_FALSE(spans.empty()) << doc.name << ": a row without a message: " << row[0];
        if (table.marker == "messages") {
          EXPECT_THAT(shown, testing::HasSubstr(spans[0])) << doc.name;
        } else if (table.marker == "expected-texts") {
          std::string expected = "expected " + spans[0];
          if (!expected.ends_with(' ')) expected += ", but found ";
          EXPECT_THAT(shown, testing::HasSubstr(expected)) << doc.name;
        }
      }
    }
  }
}

TEST(Docs, ImportTablesListExactlyTheInterfacesTheUnitsImport) {
  const std::string events = "OUTPUT Swap (i: INTEGER);\nUPDATE Mark;\nFEEDBACK Pick;\n";
  for (const Doc& doc : Docs()) {
    for (const MarkedTable& table : MarkedTables(doc)) {
      if (table.marker != "imports") continue;
      SCOPED_TRACE(doc.name + ": " + table.attrs);
      std::set<std::string> imported;
      std::string names = table.attrs.substr(table.attrs.find('=') + 1);
      std::replace(names.begin(), names.end(), ',', ' ');
      for (const std::string& name : Words(names)) {
        for (const std::string& i :
             ImportsOf(GenerateBuiltin(name, events, "Sort", "Fancy")).names) {
          if (!i.starts_with("Sort")) imported.insert(i);
        }
      }
      std::set<std::string> listed;
      for (const std::vector<std::string>& row : table.rows) {
        for (const std::string& span : CodeSpans(row.at(0))) listed.insert(span);
      }
      EXPECT_EQ(listed, imported);
    }
  }
}

// The codes table of diagnostics.md lists every code once, in the order of
// the rules of a SARIF log, and nothing else.
TEST(Docs, TheCodesTableListsEveryCodeInOrder) {
  std::vector<std::string> listed;
  for (const Doc& doc : Docs()) {
    for (const MarkedTable& table : MarkedTables(doc)) {
      if (table.marker != "codes") continue;
      EXPECT_EQ(doc.name, "diagnostics.md");
      for (const std::vector<std::string>& row : table.rows) {
        listed.push_back(CodeSpans(row.at(0)).at(0));
      }
    }
  }
  std::vector<std::string> codes;
  for (const CodeRow& row : kCodes) codes.emplace_back(row.name);
  EXPECT_EQ(listed, codes);
}

// GitHub's anchor of a heading: lower case, punctuation dropped, blanks as "-".
std::string Anchor(std::string_view heading) {
  std::string anchor;
  for (char c : heading) {
    if (c == ' ') {
      anchor += '-';
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return anchor;
}

std::set<std::string> AnchorsOf(const Doc& doc) {
  std::set<std::string> anchors;
  bool inBlock = false;
  for (const std::string& line : Lines(doc.text)) {
    if (line.starts_with("```")) inBlock = !inBlock;
    if (!inBlock && line.starts_with("#")) anchors.insert(Anchor(line.substr(line.find(' ') + 1)));
  }
  return anchors;
}

TEST(Docs, LinksLeadToFilesAndHeadingsThatExist) {
  std::map<std::string, std::set<std::string>> anchors;
  for (const Doc& doc : Docs()) anchors[doc.name] = AnchorsOf(doc);
  for (const Doc& doc : Docs()) {
    for (std::size_t at = doc.text.find("]("); at != std::string::npos;
         at = doc.text.find("](", at + 1)) {
      std::string target = doc.text.substr(at + 2, doc.text.find(')', at) - at - 2);
      if (target.find("://") != std::string::npos) continue;
      SCOPED_TRACE(doc.name + ": " + target);
      std::string file = target.substr(0, target.find('#'));
      EXPECT_TRUE(file.empty() || fs::exists(kSourceDir / "docs" / file));
      if (target.find('#') == std::string::npos) continue;
      std::string anchor = target.substr(target.find('#') + 1);
      EXPECT_TRUE(anchors[file.empty() ? doc.name : file].count(anchor));
    }
  }
}

std::vector<fs::path> ExampleFiles() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir / "examples")) {
    if (entry.path().extension() == ".evt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Examples, AreThere) {
  EXPECT_GE(ExampleFiles().size(), 3u);
}

// Every built-in template expands over every example into a well-formed unit
// or layout.
TEST(Examples, GiveWellFormedFilesFromEveryBuiltinTemplate) {
  for (const fs::path& path : ExampleFiles()) {
    std::string text = ReadFile(path);
    std::string algName = path.stem().string();
    ASSERT_EQ(ParseError(text), std::nullopt) << path;
    for (const StoredTemplate& stored : BuiltinTemplates()) {
      SCOPED_TRACE(algName + " with " + std::string(stored.name));
      std::string generated = GenerateBuiltin(stored.name, text, algName, "Fancy");
      bool layout = stored.name.ends_with(".lay");
      std::optional<UnitFault> fault =
          layout ? CheckLayout(generated) : m3::CheckModula3(generated);
      EXPECT_EQ(fault, std::nullopt);
    }
  }
}

// The qualifier of a qualified name, or nothing for a plain one.
std::optional<std::string> InterfaceOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return name.substr(0, dot);
}

// The units compile only when every interface that a type or a print
// procedure names is imported, and an empty print procedure is used on a TEXT.
TEST(Examples, ImportWhatTheirTypesAndPrintProceduresName) {
  for (const fs::path& path : ExampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    std::string text = ReadFile(path);
    EventFile file;
    ASSERT_EQ(EventFile::Parse(*MemoryReader(text), file), std::nullopt);
    std::multiset<std::string> printing =
        ImportsOf(GenerateBuiltin("TranscriptView.m3", text, path.stem().string())).names;
    std::vector<std::string> imports;
    for (const EventFile::Import& import : file.imports) imports.emplace_back(import.name);
    for (const EventFile::Event& event : file.events) {
      for (const EventFile::EventArg& arg : file.ArgsOf(event)) {
        const EventFile::ArgGroup& group = file.GroupOf(arg);
        SCOPED_TRACE(std::string(file.View(event.name)) + " " + std::string(file.View(arg.name)));
        if (std::optional<std::string> in = InterfaceOf(std::string(file.View(group.type)))) {
          EXPECT_THAT(imports, testing::Contains(*in));
        }
        if (event.style == EventStyle::FeedbackEvent) continue;  // never printed
        if (file.View(group.printProc).empty()) {
          EXPECT_EQ(file.View(group.type), "TEXT");
        }
        if (std::optional<std::string> in = InterfaceOf(std::string(file.View(group.printProc)))) {
          EXPECT_THAT(printing, testing::Contains(*in));
        }
      }
    }
  }
}

// The options that --help lists: the first word of each spelling in the
// option column, "-h, --help" giving two.
std::set<std::string> HelpOptions() {
  std::set<std::string> options;
  for (const std::string& line : Lines(kUsage)) {
    if (!line.starts_with("  -")) continue;
    std::string column = line.substr(2, line.find("   ", 2) - 2);
    for (std::size_t start = 0; start != std::string::npos;) {
      std::size_t comma = column.find(", ", start);
      std::string spelling = column.substr(start, comma - start);
      options.insert(spelling.substr(0, spelling.find(' ')));
      start = comma == std::string::npos ? comma : comma + 2;
    }
  }
  return options;
}

// The options of the man page's OPTIONS section: the words that begin with
// "\-" on the tag line after each .TP or .TQ.
std::set<std::string> ManPageOptions() {
  std::vector<std::string> lines = Lines(ReadFile(kSourceDir / "man" / "tessel.1"));
  std::set<std::string> options;
  bool inOptions = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].starts_with(".SH")) inOptions = lines[i] == ".SH OPTIONS";
    if (!inOptions || (lines[i] != ".TP" && lines[i] != ".TQ")) continue;
    for (std::string word : Words(lines[i + 1])) {
      if (!word.starts_with("\\-")) continue;
      for (std::size_t at; (at = word.find("\\-")) != std::string::npos;) word.replace(at, 2, "-");
      options.insert(word);
    }
  }
  return options;
}

// The options of the table under "## Options" in command-line.md: the
// backticked words of each row's first cell.
std::set<std::string> CommandLineDocOptions() {
  std::vector<std::string> lines = Lines(ReadFile(kSourceDir / "docs" / "command-line.md"));
  auto heading = std::find(lines.begin(), lines.end(), "## Options");
  EXPECT_NE(heading, lines.end());
  std::set<std::string> options;
  auto marker = static_cast<std::size_t>(heading - lines.begin()) + 1;
  for (const std::vector<std::string>& row : TableAfter(lines, marker)) {
    std::string cell = row.at(0);
    for (std::size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', open)) {
      std::size_t close = cell.find('`', open + 1);
      std::string spelling = cell.substr(open + 1, close - open - 1);
      options.insert(spelling.substr(0, spelling.find(' ')));
      open = close + 1;
    }
  }
  return options;
}

// --help, the man page and the command-line doc name the same options, so
// that an option added to one is added to all.
TEST(Docs, HelpManPageAndCommandLineDocListTheSameOptions) {
  std::set<std::string> help = HelpOptions();
  EXPECT_TRUE(help.count("-templates") && help.count("--help") && help.count("--")) << "help";
  EXPECT_EQ(ManPageOptions(), help);
  EXPECT_EQ(CommandLineDocOptions(), help);
}

}  // namespace
}  // namespace tessel
