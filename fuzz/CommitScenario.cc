/*
 * Decodes a fuzzer's bytes into one run of the program against a fake file system: its arguments,
 * event files, templates, earlier outputs and faults. ReadScenario takes the choices from a header
 * and the event text from what follows; LayoutOf turns them into arguments and paths, and
 * AddInputs fills the file system. OldContents and InjectFaults also need the contents made for
 * the outputs, keyed by name, and InjectFaults must follow AddInputs because it measures the files
 * it aims at. Units, paths and choices are matched by index, so they must all keep the work list's
 * order.
 */
#include "CommitScenario.h"

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TemplateBundle.h"

namespace tessel::fuzz {
namespace {

// Valid event files that a scenario may pick instead of the input's text.
constexpr std::string_view kPicks[] = {
    "IMPORT Rd, ParloFmt;\n"
    "\n"
    "ALGDATA\n"
    "  keys: REF ARRAY OF INTEGER := NIL;\n"
    "\n"
    "OUTPUT Setup (n: INTEGER);\n"
    "OUTPUT [5] Swap (i, j: CARDINAL);\n"
    "PROCEDURE [0] Compare (i, j: CARDINAL; smaller: BOOLEAN);\n"
    "UPDATE [9] Highlight (i: CARDINAL; on: BOOLEAN);\n"
    "FEEDBACK Pick (key: INTEGER);\n"
    "OUTPUT Note (ok: BOOLEAN; note: Text.T; p: Point.T [Point.Format]; r: REAL);\n",
    "OUTPUT Start;\n"
    "PROCEDURE Finish ();\n"
    "UPDATE Redraw;\n"
    "FEEDBACK Stop ();\n"
    "OUTPUT Visit (cell: INTEGER);\n",
    "(* no events at all *)\n",
    "OUTPUT Swap (i, j: INTEGER);\n",
};
constexpr std::size_t kPickCount = std::size(kPicks);

// The templates that a directory may hold in place of a copy of the built-in
// one: a loop over the events, nothing, one that stops at a loop's end with
// no loop open, and one whose imported name is too long.
std::string SmallTemplate(std::uint8_t which) {
  // Callers pass the template's choice byte shifted right by two, since its low two bits have
  // already picked the kind. A choice of 7 thus gives remainder 3, Small, and 7 >> 2 = 1, the
  // empty template.
  switch (which % 4) {
    case 0: return "#(_ALGNAME_)\n#{\n#(_EVENT_) (#(_ARGSTR_));\n#}\nend\n";
    case 1: return "";
    case 2: return "before #(_ALGNAME_)\n#}\nafter\n";
    default: return "before\n$" + std::string(1025, 'x') + "\nafter\n";
  }
}

enum class TemplateKind { Copy, Missing, Small };

// Two of the four remainders give Copy, so that half of the byte values keep the built-in
// template; so does the zero that an exhausted input yields.
TemplateKind KindOf(std::uint8_t choice) {
  switch (choice % 4) {
    case 2: return TemplateKind::Missing;
    case 3: return TemplateKind::Small;
    default: return TemplateKind::Copy;
  }
}

// The header's bytes in turn; past the end of the input, zeros.
class Choices {
 public:
  explicit Choices(std::string_view input) : input_(input) {}

  std::uint8_t Byte() {
    if (input_.empty()) return 0;
    auto byte = static_cast<std::uint8_t>(input_.front());
    input_.remove_prefix(1);
    return byte;
  }
  std::string_view Rest() const { return input_; }

 private:
  std::string_view input_;
};

// The choice has four bits: 0 to 3 name one of the picks, and 4 to 15 take the rest of the input.
std::string EventText(std::uint8_t choice, std::string_view rest) {
  return choice < kPickCount ? std::string(kPicks[choice]) : std::string(rest);
}

// Takes four bytes whatever they hold. A zero kind byte means a failure with a reason, since bit
// 16 has to be set to leave the reason out. The offset comes low byte first: bytes 2 and 1 give 2
// + 256 = 258.
FaultChoice ReadFault(Choices& choices) {
  std::uint8_t kind = choices.Byte();
  FaultChoice fault;
  fault.kind = static_cast<FaultKind>(kind % kFaultKinds);
  fault.status = kind & 8 ? IoStatus::Interrupted : IoStatus::Failed;
  fault.withReason = (kind & 16) == 0;
  fault.file = choices.Byte();
  fault.offset = choices.Byte();
  fault.offset |= static_cast<std::uint16_t>(choices.Byte() << 8);
  return fault;
}

constexpr UnitSet kSets[] = {UnitSet::Default, UnitSet::ThreeD, UnitSet::Parlo, UnitSet::Lineo};

std::string Shown(const std::optional<std::string>& content) {
  return content ? std::to_string(content->size()) + " bytes " + Excerpt(*content, 0, 40)
                 : "no file";
}

const char* NameOf(FaultKind kind) {
  switch (kind) {
    case FaultKind::OpenTemporary: return "open";
    case FaultKind::Write: return "write";
    case FaultKind::Close: return "close";
    case FaultKind::Rename: return "rename";
    case FaultKind::ReadTemplate: return "read template";
    case FaultKind::CloseTemplate: return "close template";
    case FaultKind::ReadExisting: return "read existing";
    case FaultKind::ReadInput: return "read input";
  }
  return "?";
}

template <typename Names>
const std::string* Pick(const Names& names, std::uint8_t which) {
  // The remainder keeps every byte usable: 7 among three names picks index 1. The pointer is into
  // the caller's list, so the list must outlive it.
  return names.empty() ? nullptr : &names[which % names.size()];
}

// The files that faults may hit.
struct Targets {
  const std::vector<std::string>& temporaries;
  std::vector<std::string> outputs;
  const Contents& made;
  const Contents& old;
};

// The file that a fault hits, and the offset where it does.
struct Hit {
  std::string name;
  std::size_t at = 0;
};

// Sets the fault on its file; nothing when the scenario has no file that it
// can hit.
std::optional<Hit> Aim(const FaultChoice& choice, const Layout& layout, const Targets& targets,
                       FakeFileSystem& fs) {
  FakeFileSystem::Fault fault{choice.status, {}, choice.offset};
  if (choice.withReason) fault.errors = {"Input/output error"};
  const std::string* name = nullptr;
  switch (choice.kind) {
    case FaultKind::OpenTemporary:
      if (!(name = Pick(targets.temporaries, choice.file))) return std::nullopt;
      fs.unopenable.insert(*name);
      return Hit{*name};
    case FaultKind::Write:
      // Pick's result is used unchecked here: outputs has an entry for each output of the layout,
      // as OldContents keeps one even for a file that does not exist.
      name = Pick(targets.outputs, choice.file);
      // One more than the size, so that the fault can also fall after the last byte: with 10
      // bytes, offset 10 stays 10 and 25 becomes 25 % 11 = 3.
      if (targets.made.at(*name)) fault.at %= targets.made.at(*name)->size() + 1;
      fs.writeFaults[*name] = fault;
      return Hit{*name, fault.at};
    case FaultKind::Close:
      name = Pick(targets.outputs, choice.file);
      fs.closeFaults[*name] = fault;
      return Hit{*name};
    case FaultKind::Rename:
      name = Pick(targets.outputs, choice.file);
      fs.unrenamable.insert(*name);
      return Hit{*name};
    case FaultKind::ReadTemplate:
    case FaultKind::CloseTemplate:
      name = Pick(layout.templatePaths, choice.file);
      // There is no path without a template directory, and no file where the scenario chose
      // Missing; either way the fault has nothing to hit.
      if (!name || !fs.files.count(*name)) return std::nullopt;
      fault.at %= fs.files[*name].size() + 1;
      (choice.kind == FaultKind::ReadTemplate ? fs.readFaults : fs.closeFaults)[*name] = fault;
      return Hit{*name, fault.at};
    case FaultKind::ReadExisting:
      name = Pick(targets.outputs, choice.file);
      if (!targets.old.at(*name)) return std::nullopt;
      fault.at %= targets.old.at(*name)->size() + 1;
      fs.readFaults[*name] = fault;
      return Hit{*name, fault.at};
    case FaultKind::ReadInput:
      name = Pick(layout.inputs, choice.file);
      fault.at %= fs.files[*name].size() + 1;
      fs.readFaults[*name] = fault;
      return Hit{*name, fault.at};
  }
  return std::nullopt;
}

}  // namespace

// Every header byte is read whether or not it is used, so the event text starts at the same place
// in each input and changing one choice does not shift the others. An empty input decodes to the
// default units, one event file with the first pick, and no faults.
Scenario ReadScenario(std::string_view input) {
  Choices choices(input);
  Scenario scenario;
  std::uint8_t options = choices.Byte();
  scenario.units = kSets[options % 4];
  scenario.templateDir = options & 4;
  scenario.writeIfChanged = options & 8;
  bool twoInputs = options & 16;
  scenario.outputDir = options & 32;
  scenario.warningsAreErrors = options & 64;
  scenario.sameNames = options & 128;
  std::uint8_t picks = choices.Byte();
  for (std::uint8_t& choice : scenario.templateChoice) choice = choices.Byte();
  for (auto& ofInput : scenario.oldChoice) {
    for (std::uint8_t& choice : ofInput) choice = choices.Byte();
  }
  std::size_t faults = choices.Byte() % 4;
  for (std::size_t i = 0; i < kMaxFaults; ++i) {
    FaultChoice fault = ReadFault(choices);
    if (i < faults) scenario.faults.push_back(fault);
  }
  // The low half is for the first file, the high half for the second: 0x31 gives them kPicks[1]
  // and kPicks[3]. If both halves are 4 or more, both files get the same text.
  scenario.events.push_back(EventText(picks & 15, choices.Rest()));
  if (twoInputs) scenario.events.push_back(EventText(picks >> 4, choices.Rest()));
  return scenario;
}

Layout LayoutOf(const Scenario& scenario) {
  // The choice arrays are indexed by position in the work list, so a longer list would read past
  // them.
  Require(WorkListOf(scenario.units).size() <= kMaxUnits, "every unit has its choices");
  Layout layout;
  std::string prefix = scenario.outputDir ? "out/" : "";
  std::string view = IsViewSet(scenario.units) ? "F" : "";
  switch (scenario.units) {
    case UnitSet::Default: break;
    case UnitSet::ThreeD: layout.args = {"-3D"}; break;
    case UnitSet::Parlo: layout.args = {"-Parlo", "F"}; break;
    case UnitSet::Parlo3D: layout.args = {"-Parlo3D", "F"}; break;
    case UnitSet::Lineo: layout.args = {"-Lineo", "F"}; break;
  }
  if (scenario.templateDir) layout.args.insert(layout.args.end(), {"-templates", "T"});
  if (scenario.writeIfChanged) layout.args.push_back("--write-if-changed");
  if (scenario.outputDir) layout.args.insert(layout.args.end(), {"-o", "out"});
  if (scenario.warningsAreErrors) layout.args.push_back("-Werror");
  // The directory is dropped from output names, so sub/Sort makes the second event file compete
  // for the first one's outputs.
  const std::string names[kMaxInputs] = {"Sort", scenario.sameNames ? "sub/Sort" : "Heap"};
  for (std::size_t i = 0; i < scenario.events.size(); ++i) {
    layout.args.push_back(names[i]);
    layout.inputs.push_back(names[i] + ".evt");
    layout.outputs.emplace_back();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name;
    // sub/Sort has its slash at 3 and gives Sort.
    std::string alg = names[i].substr(names[i].rfind('/') + 1);
    for (const WorkListEntry& entry : WorkListOf(scenario.units)) {
      layout.outputs.back().push_back(prefix + alg + entry.OutputName(view));
    }
  }
  if (scenario.templateDir) {
    for (const WorkListEntry& entry : WorkListOf(scenario.units)) {
      layout.templatePaths.push_back("T/" + std::string(entry.templateName));
    }
  }
  return layout;
}

void AddInputs(const Scenario& scenario, const Layout& layout, FakeFileSystem& fs) {
  for (std::size_t i = 0; i < layout.inputs.size(); ++i) {
    fs.files[layout.inputs[i]] = scenario.events[i];
  }
  if (scenario.outputDir) fs.directories.insert("out");
  if (!scenario.templateDir) return;
  fs.directories.insert("T");
  std::span<const WorkListEntry> units = WorkListOf(scenario.units);
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint8_t choice = scenario.templateChoice[i];
    switch (KindOf(choice)) {
      case TemplateKind::Copy:
        fs.files[layout.templatePaths[i]] = *TemplateBundle::Get().LookUp(units[i].templateName);
        break;
      case TemplateKind::Missing: break;
      case TemplateKind::Small: fs.files[layout.templatePaths[i]] = SmallTemplate(choice >> 2);
    }
  }
}

Contents OldContents(const Scenario& scenario, const Layout& layout, const Contents& made) {
  Contents old;
  for (std::size_t i = 0; i < layout.outputs.size(); ++i) {
    for (std::size_t j = 0; j < layout.outputs[i].size(); ++j) {
      const std::string& name = layout.outputs[i][j];
      if (old.count(name)) continue;  // the first event file's choice
      std::string near = made.at(name).value_or("(* made by no run *)\n");
      // This creates the entry even when no content follows, so a file that does not exist is a
      // name with an empty optional; Aim looks names up with at() and depends on it.
      std::optional<std::string>& content = old[name];
      switch (scenario.oldChoice[i][j] % 8) {
        case 0: break;  // no file
        case 1:
        case 2: content = near; break;
        case 3: content = "(* an earlier unit *)\n"; break;
        // !near.empty() counts as 1 or 0, so this drops the last byte and leaves an empty text
        // empty instead of wrapping the size.
        case 4: content = near.substr(0, near.size() - !near.empty()); break;
        case 5: content = near + "\n"; break;
        case 6: content = ""; break;
        default:  // the same length, one byte off
          // An empty text becomes x, so that the remainder below never divides by zero; flipping
          // the lowest bit then makes it y.
          content = near.empty() ? "x" : near;
          (*content)[HashOf(name) % content->size()] ^= 1;
      }
    }
  }
  return old;
}

Injected InjectFaults(const Scenario& scenario, const Layout& layout,
                      const std::vector<std::string>& temporaries, const Contents& made,
                      const Contents& old, FakeFileSystem& fs) {
  Targets targets{temporaries, {}, made, old};
  for (const auto& [name, content] : old) targets.outputs.push_back(name);
  Injected injected;
  for (const FaultChoice& choice : scenario.faults) {
    std::optional<Hit> hit = Aim(choice, layout, targets, fs);
    // A fault without a target is left out of the description too, and does not count as able to
    // end the run.
    if (!hit) continue;
    // A fault in reading an old output does not set mayEndRun; it is recorded by file name, and
    // only when the run has writeIfChanged.
    if (choice.kind != FaultKind::ReadExisting) {
      injected.mayEndRun = true;
    } else if (scenario.writeIfChanged) {
      injected.comparisonFaulted.insert(hit->name);
    }
    injected.described.push_back(
        std::string(NameOf(choice.kind)) + " " + hit->name + " at " + std::to_string(hit->at) +
        (choice.status == IoStatus::Interrupted ? ", interrupted" : ", failed") +
        (choice.withReason ? ", with a reason" : ", without a reason"));
  }
  return injected;
}

std::string Describe(const Scenario& scenario, const Layout& layout) {
  std::string text = "tessel";
  for (const std::string& arg : layout.args) text += " " + arg;
  text += "\n";
  for (std::size_t i = 0; i < layout.inputs.size(); ++i) {
    text += layout.inputs[i] + ": " + Excerpt(scenario.events[i], 0, 400) + "\n";
  }
  for (std::size_t i = 0; i < layout.templatePaths.size(); ++i) {
    std::uint8_t choice = scenario.templateChoice[i];
    text += layout.templatePaths[i] + ": ";
    // Decodes the byte just as AddInputs does; the two have to change together, or the description
    // would no longer match the files.
    switch (KindOf(choice)) {
      case TemplateKind::Copy: text += "the built-in one\n"; break;
      case TemplateKind::Missing: text += "missing\n"; break;
      case TemplateKind::Small: text += Excerpt(SmallTemplate(choice >> 2), 0, 40) + "\n";
    }
  }
  return text;
}

std::string DescribeContents(const Contents& contents) {
  std::string text;
  for (const auto& [name, content] : contents) text += "  " + name + ": " + Shown(content) + "\n";
  return text;
}

}  // namespace tessel::fuzz
