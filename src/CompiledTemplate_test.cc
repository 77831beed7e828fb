// The compiled templates against the interpreter: every built-in template,
// and the tests' templates that use every construct the compiler takes
// (tests/compiled), expanded both ways over every event file at hand, must
// give the same result, the same writes and the same fault.
#include "CompiledTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "EventGen.h"
#include "FileLayer.h"
#include "ShownDiagnostics.h"
#include "TemplateBundle.h"

namespace tessel::Template {
// The tests' templates, compiled by the build.
std::span<const CompiledTemplate> TestCompiledTemplates();
}  // namespace tessel::Template

namespace tessel {
namespace {

namespace fs = std::filesystem;
using Template::CompiledTemplate;
using Template::Result;

const fs::path kSourceDir = TESSEL_SOURCE_DIR;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps every piece written; the write with index failAt returns the failure
// instead, and keeps nothing of it.
class PieceWriter final : public Writer {
 public:
  explicit PieceWriter(std::optional<std::size_t> failAt = std::nullopt,
                       IoStatus failure = IoStatus::Failed)
      : failAt_(failAt), failure_(failure) {}

  IoStatus Write(std::string_view text) override {
    if (failAt_ == pieces.size()) return failure_;
    pieces.emplace_back(text);
    return IoStatus::Ok;
  }
  IoStatus Close() override { return IoStatus::Ok; }

  std::vector<std::string> pieces;

 private:
  std::optional<std::size_t> failAt_;
  IoStatus failure_;
};

// A template and the function that the build compiled it into.
struct Subject {
  std::string name;
  std::string_view text;
  Template::StoredSteps steps;  // the built-in ones', as a run without -templates had them
  const CompiledTemplate* compiled;
};

std::vector<Subject> Subjects() {
  std::vector<Subject> subjects;
  for (const StoredTemplate& stored : BuiltinTemplates()) {
    subjects.push_back({std::string(stored.name), stored.content, stored.steps,
                        TemplateBundle::Get().CompiledOf(stored.name)});
  }
  // Read from the files that the build compiled; kept for the whole run.
  static const std::vector<std::string>* const kTexts = [] {
    auto* texts = new std::vector<std::string>;
    for (const CompiledTemplate& compiled : Template::TestCompiledTemplates()) {
      texts->push_back(Read(kSourceDir / "tests/compiled" / compiled.name));
    }
    return texts;
  }();
  std::span<const CompiledTemplate> tests = Template::TestCompiledTemplates();
  for (std::size_t i = 0; i < tests.size(); ++i) {
    subjects.push_back({std::string(tests[i].name), (*kTexts)[i], {}, &tests[i]});
  }
  return subjects;
}

struct Outcome {
  Result result;
  std::vector<std::string> pieces;
  Template::Fault fault;
};

struct Expansion {
  std::string_view algName = "Sort";
  std::optional<std::string_view> viewName = std::nullopt;
  std::optional<std::size_t> failAt = std::nullopt;
  IoStatus failure = IoStatus::Failed;
};

Outcome Interpreted(const EventFile& file, const Subject& subject, const Expansion& e) {
  PieceWriter out(e.failAt, e.failure);
  Outcome outcome;
  outcome.result = Template::Generate(file, e.algName, e.viewName, {subject.text, subject.steps},
                                      out, &outcome.fault);
  outcome.pieces = std::move(out.pieces);
  return outcome;
}

Outcome Compiled(const EventFile& file, const Subject& subject, const Expansion& e) {
  PieceWriter out(e.failAt, e.failure);
  Outcome outcome;
  outcome.result = Template::Generate(file, e.algName, e.viewName, *subject.compiled, subject.text,
                                      out, &outcome.fault);
  outcome.pieces = std::move(out.pieces);
  return outcome;
}

// Where two lists of writes first differ.
std::string Difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    auto at = static_cast<std::size_t>(
        std::mismatch(a[i].begin(), a[i].begin() + std::min(a[i].size(), b[i].size()), b[i].begin())
            .first -
        a[i].begin());
    std::size_t from = at < 40 ? 0 : at - 40;
    return "write " + std::to_string(i) + " differs at " + std::to_string(at) + ":\n" +
           a[i].substr(from, 80) + "\nversus\n" + b[i].substr(from, 80);
  }
  return std::to_string(a.size()) + " writes versus " + std::to_string(b.size());
}

testing::AssertionResult SameBothWays(const EventFile& file, const Subject& subject,
                                      const Expansion& e) {
  Outcome compiled = Compiled(file, subject, e);
  Outcome interpreted = Interpreted(file, subject, e);
  if (compiled.result != interpreted.result) {
    return testing::AssertionFailure() << "results " << static_cast<int>(compiled.result) << " and "
                                       << static_cast<int>(interpreted.result);
  }
  if (compiled.pieces != interpreted.pieces) {
    return testing::AssertionFailure() << Difference(compiled.pieces, interpreted.pieces);
  }
  if (compiled.fault.line != interpreted.fault.line ||
      compiled.fault.reason != interpreted.fault.reason) {
    return testing::AssertionFailure()
           << "faults " << compiled.fault.line << ": " << compiled.fault.reason << " and "
           << interpreted.fault.line << ": " << interpreted.fault.reason;
  }
  return testing::AssertionSuccess();
}

// An identifier of exactly length characters.
std::string NameOf(std::string_view prefix, int n, std::size_t length) {
  std::string name = std::string(prefix) + std::to_string(n);
  name.resize(length, 'x');
  return name;
}

// Events whose names, types and print procedures all have length characters,
// each argument in a READONLY group of its own, or all of them in one: what
// writes the most for each placeholder when length is the read-ahead.
std::string LongestNames(std::size_t length) {
  static constexpr std::string_view kStyles[] = {"OUTPUT", "UPDATE", "FEEDBACK"};
  std::string text = "IMPORT " + NameOf("I", 0, length) + ";\nALGDATA\n  n: INTEGER;\n\n";
  for (int e = 0; e < 300; ++e) {
    int args = e % 7;
    bool ownGroups = e % 2 == 0;
    text += std::string(kStyles[e % 3]) + " [9] " + NameOf("E", e, length) + " (";
    for (int a = 0; a < args; ++a) {
      if (ownGroups || a == 0) text += a == 0 ? "READONLY " : "; READONLY ";
      text += (ownGroups || a == 0 ? "" : ", ") + NameOf("A", a, length);
      if (ownGroups || a == args - 1) {
        text += ": " + NameOf("T", a, length) + " [" + NameOf("P", a, length) + "]";
      }
    }
    text += ");\n";
  }
  return text;
}

struct Input {
  std::string name;
  std::string text;
};

// Every event file at hand: the examples, the fixtures, the event-file
// fuzzer's corpus, generated files and the longest names.
std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  for (const char* dir : {"examples", "tests/fixtures", "fuzz/corpus/eventfile"}) {
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSourceDir / dir)) {
      paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) inputs.push_back({path.string(), Read(path)});
  }
  for (int events : {0, 1, 9, 100, 1000}) {
    for (std::uint64_t seed : {1, 2}) {
      inputs.push_back({"generated " + std::to_string(events) + " seed " + std::to_string(seed),
                        bench::GenerateEventFile(events, seed)});
    }
  }
  for (std::size_t length : {EventFile::kReadAhead, EventFile::kReadAhead + 1}) {
    inputs.push_back({"names of " + std::to_string(length), LongestNames(length)});
  }
  return inputs;
}

// The file, or none where the reader finds fault with it. Without flags,
// no event's names are taken to fit the read-ahead, as in a record that the
// reader did not make, so that every pass checks its room piece by piece.
std::optional<EventFile> Parsed(std::string_view text, bool flags = true) {
  EventFile file;
  if (EventFile::Parse(*MemoryReader(std::string(text)), file)) return std::nullopt;
  if (!flags) {
    for (EventFile::Event& event : file.events) event.fitsReadAhead = false;
  }
  return file;
}

TEST(CompiledTemplates, EveryBuiltinOneIsCompiledAndOnlyForItsOwnText) {
  for (const Subject& subject : Subjects()) {
    SCOPED_TRACE(subject.name);
    ASSERT_NE(subject.compiled, nullptr);
    EXPECT_EQ(subject.compiled->name, subject.name);
    EXPECT_EQ(subject.compiled->size, subject.text.size());
  }
  EXPECT_EQ(Template::CompiledTemplates().size(), BuiltinTemplates().size());
  const StoredTemplate edited[] = {{"IE.m3", "#{\n#(_EVENT_)\n#}\n"}};
  TemplateBundle other(edited);
  EXPECT_EQ(other.CompiledOf("IE.m3"), nullptr);
  EXPECT_EQ(TemplateBundle::Get().CompiledOf("IE"), nullptr);
}

TEST(CompiledTemplates, ExpandAsTheInterpreterOverEveryEventFile) {
  std::vector<Subject> subjects = Subjects();
  std::size_t parsed = 0;
  for (const Input& input : Inputs()) {
    for (bool flags : {true, false}) {
      std::optional<EventFile> file = Parsed(input.text, flags);
      if (!file) continue;
      ++parsed;
      for (const Subject& subject : subjects) {
        for (std::optional<std::string_view> viewName :
             {std::optional<std::string_view>(), {"V"}}) {
          EXPECT_TRUE(SameBothWays(*file, subject, {.viewName = viewName}))
              << subject.name << " over " << input.name << (flags ? "" : " without flags")
              << (viewName ? " with a view name" : "");
        }
      }
    }
  }
  EXPECT_GT(parsed, 60u);  // most of the corpus is files that parse
}

// An algorithm name with a line feed, or that starts with "$", takes the
// long way in every pass; one of more than the longest import name stops
// the expansion where "$#(_ALGNAME_)" lines collect it.
TEST(CompiledTemplates, ExpandAsTheInterpreterWhateverTheAlgorithmName) {
  const std::string kLong(1100, 'A');
  const std::string kNames[] = {"", "$Sort", "Two\nLines", "Sort$", std::string(300, 'B'), kLong};
  std::vector<Subject> subjects = Subjects();
  const Input inputs[] = {{"Sort", Read(kSourceDir / "examples/Sort.evt")},
                          {"generated", bench::GenerateEventFile(100, 3)},
                          {"longest names", LongestNames(EventFile::kReadAhead)}};
  for (const Input& input : inputs) {
    std::optional<EventFile> file = Parsed(input.text);
    ASSERT_TRUE(file);
    for (const Subject& subject : subjects) {
      for (const std::string& algName : kNames) {
        EXPECT_TRUE(SameBothWays(*file, subject, {.algName = algName, .viewName = "V"}))
            << subject.name << " over " << input.name << " as " << algName.substr(0, 20);
      }
    }
  }
}

// Each of so many writes; of more, 12 from the first to the last, as for a
// template that collects names in every pass, and so writes out the buffer
// in each.
std::vector<std::size_t> FailPoints(std::size_t writes) {
  constexpr std::size_t kMost = 12;
  std::vector<std::size_t> points;
  for (std::size_t i = 0; i < std::min(writes, kMost); ++i) {
    points.push_back(writes <= kMost ? i : i * (writes - 1) / (kMost - 1));
  }
  return points;
}

// The same writes, and a write that fails at any of them ends both alike.
TEST(CompiledTemplates, AWriteThatFailsAnywhereEndsBothAlike) {
  std::vector<Subject> subjects = Subjects();
  std::optional<EventFile> file = Parsed(bench::GenerateEventFile(1500, 5));
  ASSERT_TRUE(file);
  std::size_t most = 0;
  for (const Subject& subject : subjects) {
    std::size_t writes = Compiled(*file, subject, {.viewName = "V"}).pieces.size();
    most = std::max(most, writes);
    for (std::size_t failAt : FailPoints(writes)) {
      for (IoStatus failure : {IoStatus::Failed, IoStatus::Interrupted}) {
        Outcome compiled =
            Compiled(*file, subject, {.viewName = "V", .failAt = failAt, .failure = failure});
        EXPECT_EQ(compiled.result,
                  failure == IoStatus::Failed ? Result::WriteFailed : Result::WriteInterrupted);
        EXPECT_EQ(compiled.pieces.size(), failAt);
        EXPECT_TRUE(
            SameBothWays(*file, subject, {.viewName = "V", .failAt = failAt, .failure = failure}))
            << subject.name << ", write " << failAt;
      }
    }
  }
  EXPECT_GE(most, 4u);  // the largest outputs take several writes
}

}  // namespace
}  // namespace tessel
