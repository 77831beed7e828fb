/*
 * Serves file operations from maps in memory and injects the failures that a test has set there. A
 * reader works on its own copy of the content, while a writer appends straight into `files`, so
 * its text can be seen before it closes. Both keep a reference to the file system, which must
 * outlive them, and ask FaultOf for their fault at each fill, write and close. A replacement is
 * written under a temporary name and reaches its target through Rename.
 */
#include "FakeFileLayer.h"

#include <algorithm>

namespace tessel {
namespace {

class FakeReader final : public Reader {
 public:
  FakeReader(FakeFileSystem& fs, std::string path, std::string content)
      : fs_(fs), path_(std::move(path)), content_(std::move(content)) {}

  std::optional<std::size_t> SizeHint() override {
    auto it = fs_.reportedSizes.find(path_);
    return it == fs_.reportedSizes.end() ? content_.size() : it->second;
  }

  IoStatus Close() override {
    fs_.log.push_back("close " + path_);
    return Report(fs_.FaultOf(fs_.closeFaults, path_));
  }

 protected:
  // Stops short at the fault, so the bytes before it arrive first and the next fill reports it.
  // With 10 bytes, a chunk of 4 and a fault at 6, fills give 4 and 2 bytes, then the fault. As
  // offset_ stays there, later fills report it again. A fault at the exact size replaces End, and
  // one beyond it does not fire.
  IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override {
    std::size_t end = std::min(content_.size(), offset_ + std::min(capacity, fs_.readChunk));
    const FakeFileSystem::Fault* fault = fs_.FaultOf(fs_.readFaults, path_);
    if (fault && fault->at <= end) {
      if (fault->at == offset_) return Report(fault);
      end = fault->at;
    }
    got = end - offset_;
    std::copy(content_.begin() + offset_, content_.begin() + end, buf);
    offset_ = end;
    return got == 0 ? IoStatus::End : IoStatus::Ok;
  }

 private:
  IoStatus Report(const FakeFileSystem::Fault* fault) {
    if (!fault) return IoStatus::Ok;
    errors_ = fault->errors;
    return fault->status;
  }

  FakeFileSystem& fs_;
  std::string path_;
  std::string content_;
  std::size_t offset_ = 0;
};

class FakeWriter final : public Writer {
 public:
  FakeWriter(FakeFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}

  // A write that ends exactly at the fault succeeds; one that would pass it keeps the part that
  // fits. With 3 bytes in the file and a fault at 5, writing 4 appends 2 and fails.
  IoStatus Write(std::string_view text) override {
    std::string& file = fs_.files[path_];
    const FakeFileSystem::Fault* fault = fs_.FaultOf(fs_.writeFaults, path_);
    if (fault && file.size() + text.size() > fault->at) {
      // The min keeps the unsigned difference at 0 when the file is already longer than the fault
      // offset.
      file.append(text.substr(0, fault->at - std::min(fault->at, file.size())));
      fs_.failure = fault->errors.empty() ? "" : fault->errors.front();
      return fault->status;
    }
    file.append(text);
    return IoStatus::Ok;
  }

  IoStatus Close() override {
    fs_.log.push_back("close " + path_);
    const FakeFileSystem::Fault* fault = fs_.FaultOf(fs_.closeFaults, path_);
    if (!fault) return IoStatus::Ok;
    fs_.failure = fault->errors.empty() ? "" : fault->errors.front();
    return fault->status;
  }

 private:
  FakeFileSystem& fs_;
  std::string path_;
};

}  // namespace

// The name's own fault wins over its target's. The pointer leads into the map, so it holds only
// until that entry is erased.
const FakeFileSystem::Fault* FakeFileSystem::FaultOf(const std::map<std::string, Fault>& faults,
                                                     const std::string& path) const {
  auto it = faults.find(path);
  // A fault set for a name is also one of that name's temporary files.
  if (auto target = targetOf.find(path); it == faults.end() && target != targetOf.end()) {
    it = faults.find(target->second);
  }
  return it == faults.end() ? nullptr : &it->second;
}

std::unique_ptr<Reader> FakeFileSystem::OpenRead(const std::string& path) {
  auto it = files.find(path);
  if (it == files.end() || unopenable.count(path)) {
    failure = it == files.end() ? "No such file or directory" : openFailure;
    return nullptr;
  }
  log.push_back("read " + path);
  return std::make_unique<FakeReader>(*this, path, it->second);
}

std::unique_ptr<Writer> FakeFileSystem::OpenWrite(const std::string& path) {
  if (unopenable.count(path)) {
    failure = openFailure;
    return nullptr;
  }
  log.push_back("write " + path);
  // Creates or empties the file at open, so it exists even if nothing is written.
  files[path].clear();
  return std::make_unique<FakeWriter>(*this, path);
}

std::optional<Replacement> FakeFileSystem::OpenReplacement(const std::string& path, Links) {
  std::size_t slash = path.rfind('/') + 1;  // 0 without one
  std::string temporary = path.substr(0, slash) + "." + path.substr(slash) + "." +
                          std::to_string(temporaries + 1) + ".tmp";
  if (unopenable.count(path) || directories.count(path) || unopenable.count(temporary)) {
    failure = directories.count(path) ? "Is a directory" : openFailure;
    return std::nullopt;
  }
  // Counted only after the checks, so a refused open uses up no number and the next name stays
  // predictable.
  ++temporaries;
  targetOf[temporary] = path;
  log.push_back("write " + temporary);
  files[temporary].clear();
  return Replacement{std::make_unique<FakeWriter>(*this, temporary), temporary, path};
}

std::optional<FileId> FakeFileSystem::IdOf(const std::string& path) {
  std::string name = path.empty() ? "." : path;
  if (name != "." && !files.count(name) && !directories.count(name)) return std::nullopt;
  // The size is read before the insertion, so the first name gets 1; a known name keeps its
  // number.
  auto [it, added] = ids.try_emplace(name, ids.size() + 1);
  return FileId{1, it->second};
}

std::vector<std::string> FakeFileSystem::Temporaries() const {
  std::vector<std::string> names;
  for (const auto& [temporary, target] : targetOf) {
    // targetOf keeps its entries after a rename or removal, so `files` decides which are left.
    if (files.count(temporary)) names.push_back(temporary);
  }
  return names;
}

PathKind FakeFileSystem::KindOf(const std::string& path) {
  if (path == "." || directories.count(path)) return PathKind::Directory;
  return files.count(path) ? PathKind::Regular : PathKind::Missing;
}

bool FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  log.push_back("rename " + from + " " + to);
  auto it = files.find(from);
  // A refused rename is still in the log and leaves both files as they were.
  if (it == files.end() || unrenamable.count(to)) return false;
  files[to] = std::move(it->second);
  files.erase(from);
  return true;
}

void FakeFileSystem::Remove(const std::string& path) {
  log.push_back("remove " + path);
  files.erase(path);
}

void FakeFileSystem::Print(Stream stream, std::string_view text) {
  if (stream == Stream::Out && stdoutFailure) {
    // Keeps the first description even if stdoutFailure changes later; the text reaches neither
    // out nor console.
    if (!outFailed) outFailed = stdoutFailure;
    return;
  }
  (stream == Stream::Out ? out : err).append(text);
  console.append(text);
}

bool FakeFileSystem::Exists(const std::string& path) {
  return files.count(path) || directories.count(path);
}

bool FakeFileSystem::MakeDirectory(const std::string& path) {
  if (directories.count(path)) return true;
  if (files.count(path) || unopenable.count(path)) return false;
  log.push_back("mkdir " + path);
  directories.insert(path);
  return true;
}

}  // namespace tessel
