// The program's only window on the operating system's files. Everything above it
// sees outcomes as values, so tests can substitute a layer that fails on demand.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Outcome of a read, write or close. Interrupted means the blocking call was cut
// short before it completed; a reader's Failed carries the system's
// descriptions in errors().
enum class IoStatus { Ok, End, Failed, Interrupted };

// A file open for reading, buffered so that one-character reads are cheap.
class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  virtual ~Reader() = default;

  // The next character into c, or End, Failed or Interrupted.
  IoStatus ReadChar(char& c) {
    if (next_ == end_) {
      IoStatus status = Refill();
      if (status != IoStatus::Ok) return status;
    }
    c = *next_++;
    return IoStatus::Ok;
  }

  // Appends the rest of the input, at most limit characters, to bytes: a
  // std::string or a std::vector<char>. Ok when the end of input or the limit
  // was reached; after a failure, bytes holds what was read before it.
  template <typename Bytes>
  IoStatus ReadAll(std::size_t limit, Bytes& bytes);

  virtual IoStatus Close() = 0;

  // The descriptions of the latest failure.
  const std::vector<std::string>& errors() const { return errors_; }

 protected:
  // Reads at most capacity characters into buf. End when nothing is left.
  virtual IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) = 0;

  std::vector<std::string> errors_;

 private:
  IoStatus Refill();

  static constexpr std::size_t kBufferSize = 64 * 1024;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

// A file open for writing. It may hold text back; Close writes it out first.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  virtual ~Writer() = default;

  virtual IoStatus Write(std::string_view text) = 0;
  virtual IoStatus Close() = 0;
};

enum class Stream { Out, Err };

// Opens files by path, and writes to the standard streams. Null means the file
// could not be opened.
class FileSystem {
 public:
  virtual std::unique_ptr<Reader> OpenRead(const std::string& path) = 0;
  // Creates the file, or empties an existing one.
  virtual std::unique_ptr<Writer> OpenWrite(const std::string& path) = 0;
  // Writes text to standard output or standard error at once; a failure there
  // has nowhere to be reported, so it is ignored.
  virtual void Print(Stream stream, std::string_view text) = 0;

 protected:
  ~FileSystem() = default;
};

// The real files, through POSIX calls. EINTR is an interruption; every other
// error a failure described by strerror.
FileSystem& PosixFileSystem();

}  // namespace tessel
