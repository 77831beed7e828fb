// The driver: the command line, the work list, and the run over the input files.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tessel {

class FileSystem;
class NamedTexts;

// Why a run ended early: the text that follows "tessel: " on its line, and
// whether the line belongs on standard error rather than standard output.
struct Fatal {
  std::string message;
  bool toStderr = false;
};

// The whole run over args, the command line without the program name. Files go
// through fs; templates come from the -templates directory or from builtins.
// Nothing on success.
std::optional<Fatal> DoIt(std::span<const std::string> args, FileSystem& fs, NamedTexts& builtins);

}  // namespace tessel
