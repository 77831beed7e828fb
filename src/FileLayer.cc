#include "FileLayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

template <typename Bytes>
IoStatus Reader::ReadAll(std::size_t limit, Bytes& bytes) {
  std::size_t buffered = std::min<std::size_t>(end_ - next_, limit);
  bytes.insert(bytes.end(), next_, next_ + buffered);
  next_ += buffered;
  limit -= buffered;
  while (limit > 0) {
    std::size_t old_size = bytes.size();
    std::size_t chunk = std::min(limit, kBufferSize);
    bytes.resize(old_size + chunk);
    std::size_t got = 0;
    IoStatus status = Fill(bytes.data() + old_size, chunk, got);
    bytes.resize(old_size + (status == IoStatus::Ok ? got : 0));
    if (status == IoStatus::End || (status == IoStatus::Ok && got == 0)) break;
    if (status != IoStatus::Ok) return status;
    limit -= got;
  }
  return IoStatus::Ok;
}

template IoStatus Reader::ReadAll(std::size_t, std::string&);
template IoStatus Reader::ReadAll(std::size_t, std::vector<char>&);

namespace {

IoStatus FromErrno(int error, std::vector<std::string>& errors) {
  if (error == EINTR) return IoStatus::Interrupted;
  errors.assign(1, std::strerror(error));
  return IoStatus::Failed;
}

IoStatus CloseFd(int& fd, std::vector<std::string>& errors) {
  int closing = fd;
  fd = -1;
  if (::close(closing) == 0) return IoStatus::Ok;
  return FromErrno(errno, errors);
}

class PosixReader final : public Reader {
 public:
  explicit PosixReader(int fd) : fd_(fd) {}
  ~PosixReader() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoStatus Close() override { return CloseFd(fd_, errors_); }

 protected:
  IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override {
    ssize_t n = ::read(fd_, buf, capacity);
    if (n < 0) return FromErrno(errno, errors_);
    got = static_cast<std::size_t>(n);
    return n == 0 ? IoStatus::End : IoStatus::Ok;
  }

 private:
  int fd_;
};

// Holds text back so that the generator's small pieces become few system calls.
class PosixWriter final : public Writer {
 public:
  explicit PosixWriter(int fd) : fd_(fd) { pending_.reserve(kBufferSize); }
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
    IoStatus closed = CloseFd(fd_, errors_);
    return status != IoStatus::Ok ? status : closed;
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
      if (n < 0) return FromErrno(errno, errors_);
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return IoStatus::Ok;
  }

  static constexpr std::size_t kBufferSize = 64 * 1024;
  int fd_;
  std::string pending_;
  std::vector<std::string> errors_;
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

  void Print(Stream stream, std::string_view text) override {
    int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
      ssize_t n = ::write(fd, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static Posix posix;
  return posix;
}

}  // namespace tessel
