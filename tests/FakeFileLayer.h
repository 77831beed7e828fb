// An in-memory file system for tests, whose files fail or are interrupted on demand.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileLayer.h"

namespace tessel {

class FakeFileSystem final : public FileSystem {
 public:
  // What a file does when a read or write reaches byte offset `at`, or when it is closed.
  struct Fault {
    IoStatus status = IoStatus::Failed;
    std::vector<std::string> errors;
    std::size_t at = 0;
  };

  std::map<std::string, std::string> files;
  std::set<std::string> unopenable;   // also directories that cannot be made
  std::set<std::string> directories;  // besides ".", which is always there
  std::set<std::string> unrenamable;  // renames onto these fail
  // A fault set for a name is also one of that name's temporary files.
  std::map<std::string, Fault> readFaults;
  std::map<std::string, Fault> writeFaults;
  std::map<std::string, Fault> closeFaults;
  // The size that a reader of the file reports when it is not the true one:
  // nothing for a reader that knows none, a wrong size for a file that changed
  // since it was looked at.
  std::map<std::string, std::optional<std::size_t>> reportedSizes;
  std::size_t readChunk = 4096;  // the most one fill hands over
  // What LastFailure says after an open fails.
  std::string openFailure = "Permission denied";
  // Set: every write to standard output fails with this description.
  std::optional<std::string> stdoutFailure;
  // Temporary files are named as the real ones are, with a count from 1 in
  // place of the random part: "dir/Sort.d" gets "dir/.Sort.d.1.tmp".
  int temporaries = 0;
  std::map<std::string, std::string> targetOf;  // of each temporary file
  // "read X", "write X" (a temporary file too), "close X", "rename X Y", "remove X": in the
  // order they happened.
  std::vector<std::string> log;
  std::string in;              // what standard input holds
  std::string out, err;        // what went to the standard streams
  std::string console;         // both, in the order they were printed, as a terminal shows them
  std::set<Stream> terminals;  // the streams that IsTerminal says go to one

  std::unique_ptr<Reader> OpenRead(const std::string& path) override;
  std::unique_ptr<Reader> OpenStandardInput() override { return MemoryReader(in); }
  std::unique_ptr<Writer> OpenWrite(const std::string& path) override;
  // Links are not modelled: the target is the path. Fails where the path is
  // unopenable or a directory, and where the temporary file is unopenable.
  std::optional<Replacement> OpenReplacement(const std::string& path, Links links) override;
  // Every file and directory is its own; "." and "" are one.
  std::optional<FileId> IdOf(const std::string& path) override;
  std::string LastFailure() override { return failure; }
  std::optional<std::string> StandardOutputFailure() override { return outFailed; }
  bool IsTerminal(Stream stream) override { return terminals.count(stream) == 1; }
  PathKind KindOf(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) override;
  void Print(Stream stream, std::string_view text) override;
  bool Exists(const std::string& path) override;
  // Logs "mkdir X" when it makes one.
  bool MakeDirectory(const std::string& path) override;

  std::string failure;                   // what LastFailure says now
  std::optional<std::string> outFailed;  // set by the first failed print to standard output
  std::map<std::string, unsigned long long> ids;

  // The temporary files still there.
  std::vector<std::string> Temporaries() const;

  const Fault* FaultOf(const std::map<std::string, Fault>& faults, const std::string& path) const;
};

}  // namespace tessel
