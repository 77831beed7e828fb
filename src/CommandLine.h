// The command line: its options, its event files, and the usage summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "WorkList.h"

namespace tessel {

// How the diagnostics are written: as lines of text, as JSON Lines, or as
// one SARIF log.
enum class DiagnosticsFormat : std::uint8_t { Text, Json, Sarif };

struct CommandLine {
  bool help = false;
  bool version = false;
  UnitSet units = UnitSet::Default;
  std::string viewFile;  // the argument of the view option that picked units
  std::optional<std::string> templateDir;
  bool warningsAreErrors = false;
  std::optional<std::string> outputDir;
  std::optional<std::string> depfile;
  bool listOutputs = false;
  std::optional<std::string> dumpDir;  // where to write the built-in templates
  bool verify = false;                 // check each unit once it is written
  bool checkOnly = false;              // write nothing
  bool writeIfChanged = false;         // leave outputs that would not change alone
  bool languageServer = false;         // serve editors over standard input and output
  DiagnosticsFormat diagnosticsFormat = DiagnosticsFormat::Text;
  std::optional<std::string> diagnosticsFile;  // nothing: standard output
  std::optional<bool> carets;                  // nothing: where standard error is a terminal
  bool fix = false;  // make the fixes of the event files' warnings in them
  std::vector<std::string> inputFiles;
  std::size_t firstAfterEndOfOptions = SIZE_MAX;  // inputs from here on followed "--"
};

// Why a command line cannot be run: the text after "tessel: ", and its stream.
struct UsageError {
  std::string message;
  bool toStderr = false;
};

// Reads args, the command line without the program name, into line.
std::optional<UsageError> ParseCommandLine(std::span<const std::string> args, CommandLine& line);

// What --help prints.
extern const std::string_view kUsage;

}  // namespace tessel
