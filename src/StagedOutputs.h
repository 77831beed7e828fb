// The outputs of one event file, written to temporary files beside the files
// that they replace and renamed over them together once every one is
// complete. A run that fails before then leaves every file as it was.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileLayer.h"

namespace tessel {

class StagedOutputs {
 public:
  // With keepUnchanged, an output whose bytes equal those of the file it
  // would replace leaves that file alone, time stamp and all.
  StagedOutputs(FileSystem& fs, bool keepUnchanged);
  StagedOutputs(const StagedOutputs&) = delete;
  StagedOutputs& operator=(const StagedOutputs&) = delete;
  // Removes the temporary files of outputs never committed.
  ~StagedOutputs();

  // The writer of the output that is to be named path, which lives as long
  // as this; null when the output cannot be written. Closing it completes
  // the output.
  Writer* Open(const std::string& path);

  // Why a commit stopped: a temporary file that could not be renamed.
  struct RenameFailure {
    std::string temporary;
    std::string target;
  };

  // Renames every output over the file it replaces, in the order opened;
  // each must have been closed. A failure stops there, and the outputs not
  // yet renamed are dropped.
  std::optional<RenameFailure> Commit();

 private:
  class Staged;

  FileSystem& fs_;
  bool keepUnchanged_;
  std::vector<std::unique_ptr<Staged>> outputs_;
};

}  // namespace tessel
