/*
 * Decides whether a depfile may be written, and then writes it. DepfileRefusal has to pass before
 * WriteDepfile runs, since the writer checks neither the path nor the names again. Both work
 * through FileSystem and answer with a message on failure, or with nothing on success.
 */
#include "DepfileOutput.h"

#include "Depfile.h"
#include "FileLayer.h"
#include "Paths.h"
#include "Quoting.h"

namespace tessel {

bool SameFile(FileSystem& fs, const std::string& a, const std::string& b) {
  std::optional<FileId> idA = fs.IdOf(a);
  if (idA) return idA == fs.IdOf(b);
  // With no file at a there is no id to compare, so equal last components in directories of one id
  // count as the same file; a directory that is missing too gives false.
  if (LastComponent(a) != LastComponent(b)) return false;
  std::optional<FileId> dirA = fs.IdOf(DirectoryOf(a));
  return dirA && dirA == fs.IdOf(DirectoryOf(b));
}

std::optional<std::string> DepfileRefusal(FileSystem& fs, const std::string& path,
                                          std::span<const std::string> used) {
  switch (fs.KindOf(path)) {
    case PathKind::Missing:
    case PathKind::Regular: break;
    case PathKind::Directory:
    case PathKind::Other:
      return "depfile " + path + " is not a regular file; name a file for the make rule";
  }
  for (const std::string& name : used) {
    if (std::optional<std::string> why = WhyDepfileCannotName(name)) {
      return "depfile cannot name " + QuotedForMessage(name) + ": " + *why;
    }
  }
  // Starts only after every name has passed, so a name that the rule cannot hold is told before a
  // clash.
  for (const std::string& other : used) {
    if (SameFile(fs, path, other)) {
      return "depfile " + path + " is also a file that the run reads or writes (" + other +
             "); name another file for the make rule";
    }
  }
  return std::nullopt;
}

std::optional<std::string> WriteDepfile(FileSystem& fs, const std::string& path,
                                        std::span<const std::string> targets,
                                        std::span<const std::string> prerequisites) {
  std::optional<Replacement> replacement = fs.OpenReplacement(path, Links::Replace);
  if (!replacement) return "unable to write depfile " + path;
  const std::string& temporary = replacement->temporary;
  Writer& writer = *replacement->writer;
  bool written = writer.Write(FormatDepfile(targets, prerequisites)) == IoStatus::Ok;
  // Close stands first in the condition so that it runs even after a failed write, and an error
  // that shows only on closing still counts as a failure.
  written = writer.Close() == IoStatus::Ok && written;
  if (!written) {
    fs.Remove(temporary);
    return "unable to write depfile " + path;
  }
  if (!fs.Rename(temporary, path)) {
    fs.Remove(temporary);
    return "unable to rename " + temporary + " to " + path;
  }
  return std::nullopt;
}

}  // namespace tessel
