// The whole program over the fake file system, on a scenario that the input
// chooses (CommitScenario.h): a work list, directory templates with some
// missing or broken, one or two event files (of two names, or of one that
// makes the same outputs), existing outputs that equal what the run makes or
// differ from it, --write-if-changed, and I/O faults. The scenario runs once
// without faults on an empty file system, which gives what each event file
// makes, and once with its old files and its faults. Then:
// - the status is 1 exactly when one line ended the run, after the warnings
//   and before its notes and hints, and is 0 otherwise;
// - no temporary file is left, nothing is written under an output's own name,
//   and no file appears but the outputs;
// - each output is exactly as it was or exactly as the last event file that
//   committed it makes it. The event files before the one that failed are
//   committed; that one and those after it are not, except that where a
//   rename fails in a commit, the outputs renamed before it are;
// - with --write-if-changed an output that comes out the same is never renamed
//   over, and every other committed output is;
// - faults that only break the comparison with an existing output change
//   neither the messages nor the status.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CommitScenario.h"
#include "Driver.h"
#include "FakeFileLayer.h"
#include "FuzzSupport.h"
#include "TemplateBundle.h"

namespace tessel::fuzz {
namespace {

std::optional<std::string> ContentOf(const FakeFileSystem& fs, const std::string& name) {
  auto it = fs.files.find(name);
  return it == fs.files.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// What a run did, checked against what the scenario allows.
class RunCheck {
 public:
  RunCheck(const Layout& layout, const FakeFileSystem& fs, int status, std::string context)
      : layout_(layout), fs_(fs), status_(status), context_(std::move(context)) {}

  void Require(bool holds, std::string_view what) const {
    if (!holds) Fail(what, Detail());
  }

  // The line that ended the run, without its "tessel: ", when one did.
  std::optional<std::string> Messages() const {
    const std::string& console = fs_.console;
    Require(console.empty() || console.ends_with('\n'), "every message ends its line");
    std::optional<std::string> fatal;
    for (std::size_t from = 0; from < console.size();) {
      std::size_t end = console.find('\n', from);
      std::string_view line = std::string_view(console).substr(from, end - from);
      from = end + 1;
      Require(line.starts_with("tessel: "), "every line printed begins with \"tessel: \"");
      if (IsWarning(line)) {
        Require(!fatal, "warnings come before the line that ended the run");
      } else if (line.starts_with("tessel: note: ") || line.starts_with("tessel: hint: ")) {
        Require(fatal.has_value(), "notes and hints follow the line that ended the run");
      } else {
        Require(!fatal, "one line ends the run, no more");
        fatal = std::string(line.substr(8));
      }
    }
    Require(status_ == 0 || status_ == 1, "the status is 0 or 1");
    Require((status_ == 1) == fatal.has_value(), "the status is 1 exactly when a line ended it");
    Require(fs_.out.empty() || fs_.out == "tessel: " + fatal.value_or("") + "\n",
            "standard output holds nothing but the line that ended the run");
    return fatal;
  }

  // No temporary file is left and nothing but the outputs is made.
  void Files() const {
    Require(fs_.Temporaries().empty(), "no temporary file is left");
    for (const std::string& entry : fs_.log) {
      if (!entry.starts_with("write ")) continue;
      Require(fs_.targetOf.count(entry.substr(6)) > 0,
              "every output is written to a temporary file, never under its own name");
    }
    for (const auto& [name, content] : fs_.files) {
      Require(IsInput(name) || IsOutput(name), "no file appears but the outputs");
    }
  }

  // The index of the last event file that the run opened, or 0: the run's
  // failure, if any, came while it was processed or before.
  std::size_t LastInputRead() const {
    std::size_t last = 0;
    for (std::size_t i = 0; i < layout_.inputs.size(); ++i) {
      if (Opened(i)) last = i;
    }
    return last;
  }

  // How many outputs of the event file the run committed, given the index of
  // the one it failed on: all of those before, none after, and in that one
  // those renamed before a rename failed.
  std::size_t Committed(std::size_t input, std::size_t failed,
                        const std::optional<std::string>& fatal) const {
    const std::vector<std::string>& outputs = layout_.outputs[input];
    if (input != failed) return input < failed ? outputs.size() : 0;
    if (!fatal->starts_with("unable to rename ")) return 0;
    for (const auto& [temporary, target] : fs_.targetOf) {
      if (*fatal != "unable to rename " + temporary + " to " + target) continue;
      for (std::size_t j = 0; j < outputs.size(); ++j) {
        if (outputs[j] != target) continue;
        Require(fs_.unrenamable.count(target) > 0, "only a rename that was made to fail fails");
        return j;
      }
    }
    Fail("a failed rename names a temporary file and an output of its event file", Detail());
  }

  // Whether, while it processed the event file, the run renamed or tried to
  // rename a file onto the name. An event file's part of the log begins
  // where it is opened.
  bool RenamedOnto(const std::string& name, std::size_t input) const {
    std::size_t end = fs_.log.size();
    if (input + 1 < layout_.inputs.size() && Opened(input + 1)) end = *Opened(input + 1);
    for (std::size_t i = Opened(input).value_or(end); i < end; ++i) {
      const std::string& entry = fs_.log[i];
      if (entry.starts_with("rename ") && entry.substr(entry.rfind(' ') + 1) == name) return true;
    }
    return false;
  }

  std::string Detail() const {
    std::string detail =
        context_ + "status " + std::to_string(status_) + "\nconsole:\n" + fs_.console + "log:\n";
    for (const std::string& entry : fs_.log) detail += "  " + entry + "\n";
    return detail;
  }

  const FakeFileSystem& fs() const { return fs_; }

 private:
  // Where in the log the event file was opened.
  std::optional<std::size_t> Opened(std::size_t input) const {
    for (std::size_t i = 0; i < fs_.log.size(); ++i) {
      if (fs_.log[i] == "read " + layout_.inputs[input]) return i;
    }
    return std::nullopt;
  }

  // "tessel: file F, line N: warning: ..." or without the line, where F is
  // an event file or a directory template.
  bool IsWarning(std::string_view line) const {
    constexpr std::string_view kLead = "tessel: file ";
    if (!line.starts_with(kLead)) return false;
    line.remove_prefix(kLead.size());
    std::vector<std::string> paths = layout_.inputs;
    paths.insert(paths.end(), layout_.templatePaths.begin(), layout_.templatePaths.end());
    for (const std::string& path : paths) {
      if (!line.starts_with(path)) continue;
      std::string_view rest = line.substr(path.size());
      if (rest.starts_with(", line ")) {
        rest.remove_prefix(7);
        std::size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos) continue;
        rest.remove_prefix(digits);
      }
      if (rest.starts_with(": warning: ")) return true;
    }
    return false;
  }

  bool IsInput(const std::string& name) const {
    for (const std::string& input : layout_.inputs) {
      if (name == input) return true;
    }
    for (const std::string& path : layout_.templatePaths) {
      if (name == path) return true;
    }
    return false;
  }

  bool IsOutput(const std::string& name) const {
    for (const std::vector<std::string>& outputs : layout_.outputs) {
      for (const std::string& output : outputs) {
        if (name == output) return true;
      }
    }
    return false;
  }

  const Layout& layout_;
  const FakeFileSystem& fs_;
  int status_;
  std::string context_;
};

// What each event file makes of each of its outputs in the run without
// faults; nothing for an event file that it does not commit.
using Made = std::vector<std::vector<std::optional<std::string>>>;

// Every output ends as it was, or as the last event file that committed it
// makes it, as the point where the run failed allows. An event file renames
// exactly the outputs that it commits and changes, and tries to rename no
// other but the one whose rename failed.
void CheckOutputs(const RunCheck& check, bool writeIfChanged, const Layout& layout,
                  const Made& made, const Contents& old, const Injected& injected,
                  const std::optional<std::string>& fatal) {
  std::size_t failed = fatal ? check.LastInputRead() : layout.inputs.size();
  Contents expected = old;
  for (std::size_t i = 0; i < layout.outputs.size(); ++i) {
    std::size_t committed = check.Committed(i, failed, fatal);
    for (std::size_t j = 0; j < layout.outputs[i].size(); ++j) {
      const std::string& name = layout.outputs[i][j];
      bool unchanged = writeIfChanged && made[i][j] && expected.at(name) == made[i][j];
      bool renamed = check.RenamedOnto(name, i);
      if (unchanged && !injected.comparisonFaulted.count(name)) {
        check.Require(!renamed,
                      "with --write-if-changed an output that comes out the same is never "
                      "renamed over: " +
                          name);
      }
      if (j < committed) {
        check.Require(made[i][j].has_value(),
                      "a run with faults commits no more than the run without them");
        check.Require(unchanged || renamed,
                      "a committed output that changes is renamed into place: " + name);
        expected[name] = made[i][j];
      } else {
        check.Require(
            !renamed || (i == failed && j == committed),
            "an output not committed is renamed over only by the rename that failed: " + name);
      }
    }
  }
  for (const auto& [name, content] : expected) {
    check.Require(ContentOf(check.fs(), name) == content,
                  "an output is as it was or as the last event file committed makes it: " + name);
  }
}

// The run without faults, on a file system without outputs; then the
// contents it made, and its temporary files in the order created.
struct Fresh {
  int status = 0;
  std::string console;
  Made made;
  Contents firstMade;  // what the first event file to commit a name puts there
  std::vector<std::string> temporaries;
};

// What the run of the scenario leaves under the outputs' names.
Contents Outputs(const Layout& layout, const FakeFileSystem& fs) {
  Contents contents;
  for (const std::vector<std::string>& outputs : layout.outputs) {
    for (const std::string& name : outputs) contents[name] = ContentOf(fs, name);
  }
  return contents;
}

// With sameNames the second event file replaces the first's outputs; what
// the first made is seen in a run of the first alone.
Contents OfFirstAlone(Scenario scenario) {
  scenario.events.resize(1);
  Layout layout = LayoutOf(scenario);
  FakeFileSystem fs;
  AddInputs(scenario, layout, fs);
  Run(layout.args, fs, TemplateBundle::Get());
  return Outputs(layout, fs);
}

Fresh RunFresh(const Scenario& scenario, const Layout& layout) {
  FakeFileSystem fs;
  AddInputs(scenario, layout, fs);
  Fresh fresh;
  fresh.status = Run(layout.args, fs, TemplateBundle::Get());
  fresh.console = fs.console;
  RunCheck check(layout, fs, fresh.status,
                 "the run without faults:\n" + Describe(scenario, layout));
  std::optional<std::string> fatal = check.Messages();
  check.Files();
  std::size_t failed = fatal ? check.LastInputRead() : layout.inputs.size();
  Contents last = Outputs(layout, fs);
  bool replaced = scenario.sameNames && layout.inputs.size() > 1 && failed > 0;
  Contents first = replaced ? OfFirstAlone(scenario) : last;
  for (std::size_t i = 0; i < layout.outputs.size(); ++i) {
    const Contents& contents = i + 1 == layout.outputs.size() ? last : first;
    fresh.made.emplace_back();
    for (const std::string& name : layout.outputs[i]) {
      fresh.made[i].push_back(i < failed ? contents.at(name) : std::nullopt);
      if (!fresh.firstMade[name]) fresh.firstMade[name] = fresh.made[i].back();
    }
  }
  Contents none;
  for (const auto& [name, content] : last) none[name] = std::nullopt;
  CheckOutputs(check, scenario.writeIfChanged, layout, fresh.made, none, {}, fatal);
  for (const std::string& entry : fs.log) {
    if (entry.starts_with("write ")) fresh.temporaries.push_back(entry.substr(6));
  }
  return fresh;
}

}  // namespace
}  // namespace tessel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel;
  using namespace tessel::fuzz;
  Scenario scenario = ReadScenario(BytesOf(data, size));
  Layout layout = LayoutOf(scenario);
  Fresh fresh = RunFresh(scenario, layout);

  FakeFileSystem fs;
  AddInputs(scenario, layout, fs);
  Contents old = OldContents(scenario, layout, fresh.firstMade);
  for (const auto& [name, content] : old) {
    if (content) fs.files[name] = *content;
  }
  Injected injected = InjectFaults(scenario, layout, fresh.temporaries, fresh.firstMade, old, fs);
  int status = Run(layout.args, fs, TemplateBundle::Get());

  std::string context = Describe(scenario, layout) + "faults:\n";
  for (const std::string& fault : injected.described) context += "  " + fault + "\n";
  context += "old contents:\n" + DescribeContents(old);
  RunCheck check(layout, fs, status, context);
  std::optional<std::string> fatal = check.Messages();
  check.Files();
  CheckOutputs(check, scenario.writeIfChanged, layout, fresh.made, old, injected, fatal);
  if (!injected.mayEndRun) {
    check.Require(status == fresh.status && fs.console == fresh.console,
                  "faults that only break a comparison change neither messages nor status");
  }
  return 0;
}
