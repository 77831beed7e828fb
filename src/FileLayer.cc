#include "FileLayer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "LargePages.h"
#include "TemporaryFiles.h"

namespace tessel {

IoStatus Reader::Refill() {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t got = 0;
  IoStatus status = Fill(buffer_.get(), kBufferSize, got);
  // A Fill that gives Ok with no characters must count as End, or ReadChar would read past an
  // empty buffer.
  if (status == IoStatus::Ok && got == 0) status = IoStatus::End;
  // next_ and end_ are left equal here, so a later read calls Fill again.
  if (status != IoStatus::Ok) return status;
  next_ = buffer_.get();
  end_ = next_ + got;
  return IoStatus::Ok;
}

// Through the reader's own buffer: reading straight into the text would have to
// make room first, which for a small file costs more than the copy.
IoStatus Reader::ReadAll(std::size_t limit, std::string& text) {
  while (limit > 0) {
    if (next_ == end_) {
      IoStatus status = Refill();
      if (status == IoStatus::End) break;
      if (status != IoStatus::Ok) return status;
    }
    std::size_t n = std::min<std::size_t>(end_ - next_, limit);
    text.append(next_, n);
    next_ += n;
    limit -= n;
  }
  return IoStatus::Ok;
}

IoStatus Reader::ReadPiece(std::vector<char>& bytes) {
  if (next_ == end_) {
    IoStatus status = Refill();
    if (status != IoStatus::Ok) return status;
  }
  bytes.insert(bytes.end(), next_, end_);
  next_ = end_;
  return IoStatus::Ok;
}

IoStatus Reader::ReadPiece(char* room, std::size_t capacity, std::size_t& got) {
  got = 0;
  if (next_ == end_) {
    IoStatus status = Fill(room, capacity, got);
    if (status == IoStatus::Ok && got == 0) status = IoStatus::End;
    if (status != IoStatus::Ok) got = 0;
    return status;
  }
  got = std::min<std::size_t>(end_ - next_, capacity);
  std::memcpy(room, next_, got);
  next_ += got;
  return IoStatus::Ok;
}

IoStatus Reader::Matches(std::string_view text, bool& same) {
  same = true;
  while (!text.empty()) {
    if (next_ == end_) {
      IoStatus status = Refill();
      if (status == IoStatus::End) break;
      if (status != IoStatus::Ok) return status;
    }
    std::size_t n = std::min<std::size_t>(end_ - next_, text.size());
    if (std::memcmp(next_, text.data(), n) != 0) break;
    next_ += n;
    text.remove_prefix(n);
  }
  same = text.empty();
  return IoStatus::Ok;
}

IoStatus Reader::AtEnd(bool& atEnd) {
  atEnd = false;
  if (next_ != end_) return IoStatus::Ok;
  IoStatus status = Refill();
  atEnd = status == IoStatus::End;
  return atEnd ? IoStatus::Ok : status;
}

namespace {

// Why the latest open or write failed, for LastFailure.
std::string latestFailure;

IoStatus FromErrno(int error) {
  latestFailure = std::strerror(error);
  return error == EINTR ? IoStatus::Interrupted : IoStatus::Failed;
}

// The error of the last call that failed, or of none (0).
int CloseFd(int& fd) {
  int closing = fd;
  // Cleared even if close fails, so that the destructor cannot close a number that the system may
  // have given to another file by then.
  fd = -1;
  return ::close(closing) == 0 ? 0 : errno;
}

class PosixReader final : public Reader {
 public:
  explicit PosixReader(int fd) : fd_(fd) {}
  ~PosixReader() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::optional<std::size_t> SizeHint() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::size_t>(info.st_size);
  }

  IoStatus Close() override {
    int error = CloseFd(fd_);
    return error == 0 ? IoStatus::Ok : Failure(error);
  }

 protected:
  IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override {
    ssize_t n = ::read(fd_, buf, capacity);
    if (n < 0) return Failure(errno);
    got = static_cast<std::size_t>(n);
    return n == 0 ? IoStatus::End : IoStatus::Ok;
  }

 private:
  // An error described for errors(), as the reader's messages quote it.
  IoStatus Failure(int error) {
    IoStatus status = FromErrno(error);
    // Replaces the previous description; an interruption leaves errors_ as it was.
    if (status == IoStatus::Failed) errors_.assign(1, std::strerror(error));
    return status;
  }

  int fd_;
};

// Holds text back so that the generator's small pieces become few system calls.
class PosixWriter final : public Writer {
 public:
  explicit PosixWriter(int fd) : fd_(fd) {}
  // Does not write pending_: text held back reaches the file only if Close is called.
  ~PosixWriter() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoStatus Write(std::string_view text) override {
    // With 60000 pending, a text of 5536 still fits exactly, while one of 10000 sends the 60000
    // out first and is then held. The order matters: pending text must go before a large text that
    // bypasses it.
    if (pending_.size() + text.size() > kBufferSize) {
      IoStatus status = WritePending();
      if (status != IoStatus::Ok) return status;
    }
    if (text.size() >= kBufferSize) return WriteAll(text);
    pending_.append(text);
    return IoStatus::Ok;
  }

  IoStatus Close() override {
    IoStatus status = WritePending();
    int error = CloseFd(fd_);
    // The descriptor is closed either way, but a failed write takes precedence over the result of
    // close.
    if (status != IoStatus::Ok) return status;
    return error == 0 ? IoStatus::Ok : FromErrno(error);
  }

 private:
  IoStatus WritePending() {
    IoStatus status = WriteAll(pending_);
    // Dropped after a failure too, since part may already be in the file and writing it again
    // would repeat that part.
    pending_.clear();
    return status;
  }

  IoStatus WriteAll(std::string_view text) {
    while (!text.empty()) {
      // write may take fewer bytes than offered, so the loop goes on with the rest.
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0) return FromErrno(errno);
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return IoStatus::Ok;
  }

  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  // Small writes gathered; it grows only as far as they need, since the
  // expander's writes of a whole buffer go straight out.
  std::string pending_;
};

class Posix final : public FileSystem {
 public:
  std::unique_ptr<Reader> OpenStandardInput() override {
    return std::make_unique<PosixReader>(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  }

  std::unique_ptr<Reader> OpenRead(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      latestFailure = std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<PosixReader>(fd);
  }

  std::unique_ptr<Writer> OpenWrite(const std::string& path) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      latestFailure = std::strerror(errno);
      return nullptr;
    }
    return std::make_unique<PosixWriter>(fd);
  }

  std::optional<Replacement> OpenReplacement(const std::string& path, Links links) override {
    // What stands at target now: after the links were followed, no link,
    // unless the link itself is to be replaced.
    struct stat info;
    std::optional<std::string> target =
        links == Links::Follow ? EndOfLinks(path, info) : Look(path, info);
    if (!target) return Fail(latestError_);
    bool exists = latestError_ == 0;
    std::string_view name = LastComponent(*target);
    std::string dir = target->substr(0, target->size() - name.size());
    std::size_t nameMax = NameMax(dir);
    if (name.size() > nameMax || target->size() >= PATH_MAX) return Fail(ENAMETOOLONG);
    if (exists && S_ISDIR(info.st_mode)) return Fail(EISDIR);
    // A device or a pipe is never replaced by a file.
    if (exists && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
      return Fail("not a regular file");
    }
    // Replacing a file that may not be written would be a way round its
    // permissions, which writing into it in place never was.
    bool regular = exists && S_ISREG(info.st_mode);
    if (regular && ::access(target->c_str(), W_OK) != 0) return Fail(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = dir + TemporaryName(name, nameMax);
      int fd = -1, error = 0;
      {
        // A signal between making the file and listing it would leave it.
        SignalsHeld held;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    regular ? 0600 : 0666);
        error = errno;
        if (fd >= 0) RemoveOnSignal(temporary);
      }
      if (fd < 0 && error == EEXIST) continue;
      if (fd < 0) return Fail(error);
      if (regular) ::fchmod(fd, info.st_mode & 07777);
      return Replacement{std::make_unique<PosixWriter>(fd), std::move(temporary),
                         std::move(*target)};
    }
    return Fail(EEXIST);
  }

  std::optional<FileId> IdOf(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino)};
  }

  std::string LastFailure() override { return latestFailure; }

  PathKind KindOf(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    return S_ISREG(info.st_mode) ? PathKind::Regular : PathKind::Other;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    Forget(from);
    return true;
  }

  void Remove(const std::string& path) override {
    ::unlink(path.c_str());
    Forget(path);
  }

  void Print(Stream stream, std::string_view text) override {
    int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
      ssize_t n = ::write(fd, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (stream == Stream::Out && !outFailure_) {
          outFailure_ = n < 0 ? std::strerror(errno) : "nothing written";
        }
        return;
      }
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  std::optional<std::string> StandardOutputFailure() override { return outFailure_; }

  bool IsTerminal(Stream stream) override {
    return ::isatty(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1;
  }

  bool Exists(const std::string& path) override {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
  }

  bool MakeDirectory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    latestFailure = std::strerror(errno);
    struct stat status;
    return errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

  void WillHold(std::size_t bytes) override {
    if (bytes < kLargeInput || askedForLargePages_) return;
    askedForLargePages_ = true;
    UseLargePages(SystemLargePageSetting());
  }

 private:
  static std::nullopt_t Fail(int error) { return Fail(std::strerror(error)); }
  static std::nullopt_t Fail(const char* why) {
    latestFailure = why;
    return std::nullopt;
  }

  static std::string_view LastComponent(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  }

  // path, with what lstat says of it in info; latestError_ is 0, or ENOENT
  // when nothing is there. Nothing, with latestError_ set, when it cannot be
  // looked at.
  std::optional<std::string> Look(std::string path, struct stat& info) {
    latestError_ = ::lstat(path.c_str(), &info) == 0 ? 0 : errno;
    if (latestError_ != 0 && latestError_ != ENOENT) return std::nullopt;
    return path;
  }

  // The name that path leads to through its symbolic links, looked at as
  // Look does; a link that leads nowhere leads to the name of the file that
  // writing through it would create.
  std::optional<std::string> EndOfLinks(std::string path, struct stat& info) {
    for (int hop = 0; hop < 40; ++hop) {
      if (!Look(path, info) || latestError_ != 0 || !S_ISLNK(info.st_mode)) {
        return latestError_ == ENOENT || latestError_ == 0 ? std::optional(path) : std::nullopt;
      }
      char buffer[PATH_MAX];
      ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
      if (n < 0 || static_cast<std::size_t>(n) == sizeof buffer) {
        latestError_ = n < 0 ? errno : ENAMETOOLONG;
        return std::nullopt;
      }
      std::string link(buffer, static_cast<std::size_t>(n));
      if (link.starts_with('/')) {
        path = std::move(link);
      } else {
        path = path.substr(0, path.size() - LastComponent(path).size()) + link;
      }
    }
    latestError_ = ELOOP;
    return std::nullopt;
  }

  // The longest name that dir takes, asked once for each directory in turn:
  // the outputs of a run share one.
  std::size_t NameMax(const std::string& dir) {
    if (dir != nameMaxDir_ || nameMax_ == 0) {
      long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
      nameMax_ = max < 0 ? NAME_MAX : static_cast<std::size_t>(max);
      nameMaxDir_ = dir;
    }
    return nameMax_;
  }

  // A hidden name that tells whose temporary file it is, cut to fit the
  // directory's limit. The random part makes collisions rare; O_EXCL makes
  // them harmless.
  static std::string TemporaryName(std::string_view finalName, std::size_t nameMax) {
    static std::uint64_t state =
        static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(::time(nullptr));
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::uint64_t bits = state >> 16;
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i, bits >>= 6) {
      suffix += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"[bits & 63];
    }
    suffix += ".tmp";
    std::size_t room = nameMax - std::min(nameMax, suffix.size() + 1);
    // Appended piece by piece: GCC 12 at -O3 warns wrongly on a chain of "+" here.
    std::string name = ".";
    name.append(finalName.substr(0, room));
    name += suffix;
    return name;
  }

  std::optional<std::string> outFailure_;
  int latestError_ = 0;  // of the latest look at a replacement's target
  bool askedForLargePages_ = false;
  std::string nameMaxDir_;
  std::size_t nameMax_ = 0;
};

}  // namespace

std::unique_ptr<Reader> MemoryReader(std::string text) {
  class TextReader final : public Reader {
   public:
    explicit TextReader(std::string text) : text_(std::move(text)) {}
    std::optional<std::size_t> SizeHint() override { return text_.size(); }
    IoStatus Close() override { return IoStatus::Ok; }

   protected:
    IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override {
      // At the end offset_ equals the size, which copy accepts, returning 0.
      got = text_.copy(buf, capacity, offset_);
      offset_ += got;
      return got == 0 ? IoStatus::End : IoStatus::Ok;
    }

   private:
    std::string text_;
    std::size_t offset_ = 0;
  };
  return std::make_unique<TextReader>(std::move(text));
}

FileSystem& PosixFileSystem() {
  // Built on the first call and shared by all callers, who must not delete it.
  static Posix posix;
  return posix;
}

}  // namespace tessel
