// The depfile as a file: its name is checked before a run writes anything,
// and its rule is written through a new temporary file of a name of its own,
// renamed into place, so that runs at once that share it never fail or mix.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tessel {

class FileSystem;

// Two names of one file: the same file where one exists, else the same name
// in the same directory. A file that a run writes at its end, the depfile or
// the diagnostics, must be none of the files that the run reads or writes.
bool SameFile(FileSystem& fs, const std::string& a, const std::string& b);

// Why the depfile may not be written at path, or nothing: it is no regular
// file, it is one of the files that the run uses (reads or writes), or one
// of those has a name that the rule cannot hold. The text follows "tessel: ".
std::optional<std::string> DepfileRefusal(FileSystem& fs, const std::string& path,
                                          std::span<const std::string> used);

// Writes the rule of targets and prerequisites to path; the message of a
// failure, after which an earlier file at path is as it was.
std::optional<std::string> WriteDepfile(FileSystem& fs, const std::string& path,
                                        std::span<const std::string> targets,
                                        std::span<const std::string> prerequisites);

}  // namespace tessel
