// The program's only window on the operating system's files. Everything above it
// sees outcomes as values, so tests can substitute a layer that fails on demand.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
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

  // Appends the rest of the input, at most limit characters, to text. Ok when
  // the end of input or the limit was reached; after a failure, text holds
  // what was read before it.
  IoStatus ReadAll(std::size_t limit, std::string& text);

  // Appends the characters of one read to bytes: what the buffer still holds,
  // or else what one fill of it brings. Ok when something was appended; End
  // when nothing is left. A caller that stops at a mark in the input reads no
  // further than the piece that holds it, and never waits for more input than
  // a read had at hand.
  IoStatus ReadPiece(std::vector<char>& bytes);

  // The size of the whole file as the system reports it when asked, or nothing
  // where it knows none (a pipe, a terminal, a device). A hint, for making
  // room and for telling how much a NUL leaves unread: the file may grow or
  // shrink while it is read, and every read still reads to the end of input.
  virtual std::optional<std::size_t> SizeHint() { return std::nullopt; }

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

enum class PathKind { Missing, Directory, Other };

// Opens files by path, and writes to the standard streams. Null means the file
// could not be opened.
class FileSystem {
 public:
  virtual std::unique_ptr<Reader> OpenRead(const std::string& path) = 0;
  // Creates the file, or empties an existing one.
  virtual std::unique_ptr<Writer> OpenWrite(const std::string& path) = 0;
  // Missing also when the path cannot be looked at.
  virtual PathKind KindOf(const std::string& path) = 0;
  // Replaces to by from at once; false when that failed.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // A failure leaves the file, and is not reported.
  virtual void Remove(const std::string& path) = 0;
  // Writes text to standard output or standard error at once; a failure there
  // has nowhere to be reported, so it is ignored.
  virtual void Print(Stream stream, std::string_view text) = 0;
  // Whether anything stands at path, a directory or a dangling link included.
  virtual bool Exists(const std::string& path) = 0;
  // Makes the directory, or finds one there already; false when neither.
  virtual bool MakeDirectory(const std::string& path) = 0;

 protected:
  ~FileSystem() = default;
};

// A reader of a text held in memory, for texts that the program makes itself.
std::unique_ptr<Reader> MemoryReader(std::string text);

// A writer that keeps in memory what it is given.
class MemoryWriter final : public Writer {
 public:
  IoStatus Write(std::string_view text) override {
    text_.append(text);
    return IoStatus::Ok;
  }
  IoStatus Close() override { return IoStatus::Ok; }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The real files, through POSIX calls. EINTR is an interruption; every other
// error a failure described by strerror.
FileSystem& PosixFileSystem();

}  // namespace tessel
