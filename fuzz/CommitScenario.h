// A whole run of the program over the fake file system, as the commit fuzzer
// reads it from its input: the command line, the files there before the run,
// and the I/O faults injected into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FakeFileLayer.h"
#include "FileLayer.h"
#include "WorkList.h"

namespace tessel::fuzz {

// The longest work list, that of -3D.
inline constexpr std::size_t kMaxUnits = 14;
inline constexpr std::size_t kMaxInputs = 2;
inline constexpr std::size_t kMaxFaults = 3;

enum class FaultKind : std::uint8_t {
  OpenTemporary,  // an output's temporary file cannot be created
  Write,          // writing an output's temporary file fails at an offset
  Close,          // closing it fails
  Rename,         // renaming it over the output fails
  ReadTemplate,   // reading a directory template fails at an offset
  CloseTemplate,  // closing one fails
  ReadExisting,   // reading an existing output, to compare, fails at an offset
  ReadInput,      // reading an event file fails at an offset
};
inline constexpr std::size_t kFaultKinds = 8;
static_assert(static_cast<std::size_t>(FaultKind::ReadInput) + 1 == kFaultKinds);

struct FaultChoice {
  FaultKind kind = FaultKind::OpenTemporary;
  std::uint8_t file = 0;     // which of the files that the kind applies to
  std::uint16_t offset = 0;  // taken modulo the file's size plus one
  IoStatus status = IoStatus::Failed;
  bool withReason = true;  // whether the system describes the failure
};

struct Scenario {
  UnitSet units = UnitSet::Default;  // Default, ThreeD, Parlo or Lineo
  bool templateDir = false;
  bool writeIfChanged = false;
  bool outputDir = false;
  bool warningsAreErrors = false;
  // The second event file is sub/Sort.evt, whose outputs are those of the
  // first, instead of Heap.evt.
  bool sameNames = false;
  std::vector<std::string> events;                          // the texts of the event files
  std::array<std::uint8_t, kMaxUnits> templateChoice = {};  // for each unit, with templateDir
  // What stands under each output name before the run, for each event file.
  std::array<std::array<std::uint8_t, kMaxUnits>, kMaxInputs> oldChoice = {};
  std::vector<FaultChoice> faults;
};

// The input: a fixed header of choices, then the first event file's text.
Scenario ReadScenario(std::string_view input);

// The names a scenario's run uses.
struct Layout {
  std::vector<std::string> args;
  std::vector<std::string> inputs;                // the event files
  std::vector<std::vector<std::string>> outputs;  // of each event file, in work-list order
  std::vector<std::string> templatePaths;         // of each unit, with templateDir
};

Layout LayoutOf(const Scenario& scenario);

// The event files and the template directory, as before the run.
void AddInputs(const Scenario& scenario, const Layout& layout, FakeFileSystem& fs);

// Each output's content by name; nothing where there is no file.
using Contents = std::map<std::string, std::optional<std::string>>;

// What stands under the output names before the run: nothing, the content
// that the run will make, or something near it or far from it. Made holds
// what the first event file to commit a name puts there, in the run without
// faults.
Contents OldContents(const Scenario& scenario, const Layout& layout, const Contents& made);

// The faults as the fake file system was told them.
struct Injected {
  std::vector<std::string> described;
  // Outputs whose comparison with the existing file fails: they may be
  // replaced even when unchanged.
  std::set<std::string> comparisonFaulted;
  // Whether any fault may end the run; the others only cost a comparison.
  bool mayEndRun = false;
};

// Temporaries are the temporary files of the run without faults, in the
// order they were created, which a run with faults repeats up to its end.
Injected InjectFaults(const Scenario& scenario, const Layout& layout,
                      const std::vector<std::string>& temporaries, const Contents& made,
                      const Contents& old, FakeFileSystem& fs);

// The command line and the choices, for a failure's report.
std::string Describe(const Scenario& scenario, const Layout& layout);
std::string DescribeContents(const Contents& contents);

}  // namespace tessel::fuzz
