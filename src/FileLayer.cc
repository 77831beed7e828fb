#include "FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessel {

IoStatus Reader::Refill() {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t got = 0;
  IoStatus status = Fill(buffer_.get(), kBufferSize, got);
  if (status == IoStatus::Ok && got == 0) status = IoStatus::End;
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

namespace {

IoStatus FromErrno(int error) {
  return error == EINTR ? IoStatus::Interrupted : IoStatus::Failed;
}

// The error of the last call that failed, or of none (0).
int CloseFd(int& fd) {
  int closing = fd;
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
    if (status == IoStatus::Failed) errors_.assign(1, std::strerror(error));
    return status;
  }

  int fd_;
};

// Holds text back so that the generator's small pieces become few system calls.
class PosixWriter final : public Writer {
 public:
  explicit PosixWriter(int fd) : fd_(fd) {}
  ~PosixWriter() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoStatus Write(std::string_view text) override {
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
    if (status != IoStatus::Ok) return status;
    return error == 0 ? IoStatus::Ok : FromErrno(error);
  }

 private:
  IoStatus WritePending() {
    IoStatus status = WriteAll(pending_);
    pending_.clear();
    return status;
  }

  IoStatus WriteAll(std::string_view text) {
    while (!text.empty()) {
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
  std::unique_ptr<Reader> OpenRead(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixReader>(fd);
  }

  std::unique_ptr<Writer> OpenWrite(const std::string& path) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWriter>(fd);
  }

  PathKind KindOf(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

  void Remove(const std::string& path) override { ::unlink(path.c_str()); }

  void Print(Stream stream, std::string_view text) override {
    int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
      ssize_t n = ::write(fd, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  bool Exists(const std::string& path) override {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
  }

  bool MakeDirectory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat status;
    return errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }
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
  static Posix posix;
  return posix;
}

}  // namespace tessel
