// The commands with which the build runs tessel, as tessel_generate() records
// them in tessel_commands.json: which options apply to a file, and which
// files a run makes.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/Analysis.h"

namespace tessel {
class FileSystem;
}

namespace tessel::lsp {

// One command of the file, with every path made absolute from its directory.
struct BuildCommand {
  std::string directory;  // where it runs
  std::string file;       // the event file
  RunOptions options;
  // The output of each entry of the options' work list, in its order: the
  // path that the file lists for it, or without "outputs" the one that the
  // arguments give; empty where the file lists none of that name.
  std::vector<std::string> outputs;
};

// The commands of the text of the file at path; a command that cannot be
// used is left out, and problems says why, as each of its lines does.
std::vector<BuildCommand> ParseBuildCommands(std::string_view text, const std::string& path,
                                             std::vector<std::string>& problems);

// The path with "." and ".." components and repeated "/" taken out; a
// relative one is taken from directory first.
std::string NormalPath(std::string_view path, std::string_view directory = "");

// The nearest tessel_commands.json of each file, read through fs and kept.
// What was found and read is looked at again once it is kFresh old, or after
// Forget, so that a build configured again is seen while the documents stay
// open.
class BuildCommands {
 public:
  using Clock = std::chrono::steady_clock::time_point (*)();
  static constexpr std::chrono::seconds kFresh{2};

  explicit BuildCommands(FileSystem& fs, Clock clock = &std::chrono::steady_clock::now)
      : fs_(fs), clock_(clock) {}

  // In the directory of path and then in each above it: the directory's
  // tessel_commands.json, or else its build/tessel_commands.json. Nothing
  // for a path that is not absolute.
  std::optional<std::string> NearestTo(const std::string& path);

  // The commands of the nearest file whose event file is the one at path.
  std::vector<BuildCommand> ForEventFile(const std::string& path);
  // Those whose work list reads the template at path from their -templates
  // directory.
  std::vector<BuildCommand> ForTemplate(const std::string& path);

  // The command that writes the file at path, and the place of that file in
  // its outputs.
  struct Maker {
    BuildCommand command;
    std::size_t entry;
  };
  std::optional<Maker> MakerOf(const std::string& path);

  void Forget();

 private:
  struct Read {
    std::chrono::steady_clock::time_point at;
    std::string text;
    std::vector<BuildCommand> commands;
  };
  struct Found {
    std::chrono::steady_clock::time_point at;
    std::optional<std::string> path;
  };

  const std::vector<BuildCommand>& CommandsNearTo(const std::string& path);
  bool Stale(std::chrono::steady_clock::time_point at) const { return clock_() - at >= kFresh; }

  FileSystem& fs_;
  Clock clock_;
  std::map<std::string, Found> nearest_;  // by directory
  std::map<std::string, Read> read_;      // by the file's path
};

}  // namespace tessel::lsp
