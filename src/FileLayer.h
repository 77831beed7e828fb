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

// A file open for reading, through a buffer that a subclass fills.
class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  virtual ~Reader() = default;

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
  // The same into room for capacity characters (at least one), and their
  // count in got: what the buffer still holds, or else one read straight
  // into room, which saves a large input its copy.
  IoStatus ReadPiece(char* room, std::size_t capacity, std::size_t& got);

  // Reads as much of the input as text holds and tells whether it equals
  // text, without copying it out: a file is compared with what would replace
  // it in bounded memory. After a difference, the position is unspecified.
  IoStatus Matches(std::string_view text, bool& same);
  // Whether nothing is left to read.
  IoStatus AtEnd(bool& atEnd);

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

enum class PathKind { Missing, Directory, Regular, Other };

// Tells two names of one file apart from names of two files.
struct FileId {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};

// What the name of a file that is replaced means when it is a symbolic link.
enum class Links {
  Follow,   // the file that the link leads to is replaced
  Replace,  // the link itself is replaced
};

// A new file that is to take the place of another once it is complete: it is
// created exclusively, never through a link, in the directory of target, so
// that a rename puts it there at once.
struct Replacement {
  std::unique_ptr<Writer> writer;
  std::string temporary;  // the new file's name
  std::string target;     // the name that the rename replaces
};

// Opens files by path, and writes to the standard streams. Null means the file
// could not be opened.
class FileSystem {
 public:
  virtual std::unique_ptr<Reader> OpenRead(const std::string& path) = 0;
  // Standard input; closing the reader leaves it open.
  virtual std::unique_ptr<Reader> OpenStandardInput() = 0;
  // Creates the file, or empties an existing one.
  virtual std::unique_ptr<Writer> OpenWrite(const std::string& path) = 0;
  // Nothing when the file at path could not be written: a directory, a file
  // that may not be written, a name too long for its file system, or a
  // directory where the new file cannot be made. An existing file's
  // permissions pass to its replacement. Until it is renamed or removed, the
  // new file is removed if the program is interrupted or terminated.
  virtual std::optional<Replacement> OpenReplacement(const std::string& path, Links links) = 0;
  // The file at path, following links; nothing when there is none.
  virtual std::optional<FileId> IdOf(const std::string& path) = 0;
  // The system's description of why the latest open or write failed, such as
  // "Permission denied"; empty when it gave none.
  virtual std::string LastFailure() = 0;
  // Missing also when the path cannot be looked at.
  virtual PathKind KindOf(const std::string& path) = 0;
  // Replaces to by from at once; false when that failed.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // A failure leaves the file, and is not reported.
  virtual void Remove(const std::string& path) = 0;
  // Writes text to standard output or standard error at once. A failure on
  // standard error has nowhere to be reported, so it is ignored; one on
  // standard output is kept for StandardOutputFailure.
  virtual void Print(Stream stream, std::string_view text) = 0;
  // The description of the first write to standard output that failed, or
  // nothing when every one succeeded.
  virtual std::optional<std::string> StandardOutputFailure() = 0;
  // Whether the stream goes to a terminal, where a person reads it.
  virtual bool IsTerminal(Stream stream) = 0;
  // Whether anything stands at path, a directory or a dangling link included.
  virtual bool Exists(const std::string& path) = 0;
  // Makes the directory, or finds one there already; false when neither.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // Told before a file of that many bytes is read whole, to be held in memory
  // with its model for the rest of the run. The real system puts the run's
  // memory in large pages, once, for a large one (LargePages.h).
  virtual void WillHold(std::size_t /*bytes*/) {}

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
