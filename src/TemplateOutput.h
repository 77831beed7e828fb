// The writer of generated text that both back ends of the template language
// write through: the interpreter (Template.cc) and the code that the build
// compiles from the built-in templates (CompiledTemplate.h). It buffers the
// output and turns lines that begin with "$" into IMPORT statements.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "Template.h"
#include "TemplateCut.h"

namespace tessel {

class Writer;

namespace Template {

// Ends an expansion from any depth; the expander turns it into its result. An
// over-long import name carries the character that went past the limit, which
// lies in the template when template text brought it.
struct Stop {
  explicit Stop(Result r, const char* c = nullptr, std::string why = "")
      : result(r), at(c), reason(std::move(why)) {}

  Result result;
  const char* at;
  std::string reason;
};

// The line (from 1) of the character at offset at of template text t.
std::size_t LineOf(std::string_view t, std::size_t at);

// Where in template text t a fault stopped the expansion, and why: at the
// character that a Stop knows, when it lies in t, else at the directive
// whose "#" stands at offset directive, which was being carried out.
Fault Located(const Stop& stop, std::string_view t, std::size_t directive);

// Told of each line feed that the writer puts out, with the character it was
// given (null when it made the line feed itself).
class LineEnds {
 public:
  virtual void Ended(const char* lineFeed) = 0;

 protected:
  ~LineEnds() = default;
};

// The import set: the distinct names in the order they first arrived, one
// after another in one string, with the name being collected after them. A
// table of open addressing, of the names' numbers by hash, tells whether a
// name is new without a node of its own for each name: a unit's names are
// few, but a loop over a large file's imports can bring many.
class ImportSet {
 public:
  std::size_t PendingSize() const { return text_.size() - NamesEnd(); }
  std::string_view Pending() const { return std::string_view(text_).substr(NamesEnd()); }
  void AddToPending(std::string_view part) { text_ += part; }

  // The name collected so far joins the set, unless it is there already.
  void AddPending();

  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(start, ends_[i] - start);
  }

  // Empty again; the room taken stays for the next collection.
  void Clear() {
    text_.clear();
    ends_.clear();
    slots_.clear();
  }

 private:
  static constexpr std::size_t kFirstSlots = 16;

  std::size_t NamesEnd() const { return ends_.empty() ? 0 : ends_.back(); }
  std::size_t* SlotOf(std::string_view name);
  void Grow();

  std::string text_;
  std::vector<std::size_t> ends_;   // where each name ends in text_
  std::vector<std::size_t> slots_;  // empty while no name is in the set
};

// How a piece of generated text finds its room in the buffer. Checked: each
// piece looks for itself, and takes the long way when the room or its text
// asks for it. Reserved: the room of a whole pass of an event was made sure
// of at its start, for an event whose names all fit the read-ahead
// (EventFile::Event::fitsReadAhead) and texts that cannot start a collection
// or end a line; assertions check that the reservation holds.
enum class Room { Checked, Reserved };

// The generated-text writer. It buffers output in pieces of at most kMaxWrite
// characters, and turns lines that begin with "$" into a set of interface
// names, written as wrapped IMPORT statements when a "!" arrives. Runs of text
// are copied whole: only a "$" at the start of a line (while copying) or a
// character that a name drops or ends on (while collecting) needs a look.
class Output {
 public:
  Output(Writer& out, LineEnds* lineEnds);

  // Writes text as generated, character by character as the rules say.
  void PutText(std::string_view text);

  // The fast paths, which write names and runs straight into the buffer.
  class Pen;

  // The end of the template, or a bad template: names collected but not yet
  // emitted are lost, and the characters of a name not yet ended by a line
  // feed are written as text, as they stand.
  void Finish();

 private:
  static constexpr std::size_t kImportWidth = 64;

  void Flush();
  std::size_t Count() const { return static_cast<std::size_t>(cursor_ - buffer_.get()); }
  bool AtLineStart() const;
  void Append(std::string_view run);
  void ReportLineEnds(std::string_view run);
  std::size_t CollectionStart(std::string_view text) const;
  void StartCollecting();
  void SetCollecting(bool collecting);
  std::size_t Collect(std::string_view text);
  void EmitImports();

  // Copies a name of the event file or a text of the program exactly: its
  // source may end anywhere. A name of 8 to 16 characters takes two
  // overlapping moves of 8; a shorter one, seven moves of a character, the
  // last ones repeating its last character, since a test of its length would
  // often be guessed wrong, short names being of every length.
  [[gnu::always_inline]] static void CopyShort(char* to, const char* from, std::size_t n) {
    if (n > 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n > 0) {
      for (std::size_t i = 0; i < 7; ++i) {
        std::size_t j = std::min(i, n - 1);
        to[j] = from[j];
      }
    }
  }

  Writer& out_;
  LineEnds* lineEnds_;
  std::unique_ptr<char[]> buffer_;  // kMaxWrite characters and kSlack to spare
  char* cursor_;                    // the end of what the buffer holds
  char* end_;                       // the end of the fast paths' room
  bool startsLine_ = false;         // the last character written out was a line feed
  bool collecting_ = false;
  ImportSet imports_;
};

// The writer's position while the walk writes names and runs, held in a
// local: in a member, as far as the compiler knows, any character stored could
// change it, so every put would wait for the store before it. Everything
// else goes through the Output, which is handed the position first; so does
// a fault (see the expanders). Every member is inlined, so that the pen's
// address never leaves its function and the position stays in a register.
class Output::Pen {
 public:
  explicit Pen(Output& out) : out_(out) { Hold(); }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;

  // The room left before the buffer is full; none while names are collected.
  std::size_t Space() const { return static_cast<std::size_t>(end_ - at_); }

  // Whether n characters of room are left: then the pieces that follow may
  // take them with Room::Reserved, up to the next reservation, which the
  // assertions check.
  [[gnu::always_inline]] bool Reserve(std::size_t n) {
    reserved_ = at_ + std::min(n, Space());
    return n <= Space();
  }

  // The same as PutText for a run of template text that cannot start a
  // collection: it does not start with a "$" and holds none just after a line
  // feed, and line ends are not being reported. Most runs are short: their
  // first kSlack characters are copied as one block of fixed size, which may
  // read and write past the run's end, since the template's copy and the
  // buffer both have kSlack characters to spare.
  [[gnu::always_inline]] void PutRun(const char* run, std::size_t length) {
    if (length > Space()) return PutText(std::string_view(run, length));
    std::memcpy(at_, run, kSlack);
    if (length > kSlack) std::memcpy(at_ + kSlack, run + kSlack, length - kSlack);
    at_ += length;
  }

  // PutRun for a run whose length the compiler of the program knows, which
  // is copied exactly.
  template <Room room>
  [[gnu::always_inline]] void PutLiteral(const char* run, std::size_t length) {
    if (Lacks<room>(length)) return PutText(std::string_view(run, length));
    std::memcpy(at_, run, length);
    at_ += length;
  }

  // The same as PutText for a text that neither starts with a "$" nor holds
  // a line feed, such as a name of the event file, so that it cannot start a
  // collection or end a line.
  template <Room room = Room::Checked>
  [[gnu::always_inline]] void PutName(std::string_view name) {
    assert((name.empty() || name[0] != '$') && name.find('\n') == std::string_view::npos);
    if (Lacks<room>(name.size())) return PutText(name);
    CopyShort(at_, name.data(), name.size());
    at_ += name.size();
  }

  // PutName for a name of at most kReadAhead characters that many may be read
  // from: one move of fixed size, where CopyShort would take several.
  template <Room room = Room::Checked>
  [[gnu::always_inline]] void PutReadAhead(std::string_view name) {
    static constexpr std::size_t kReadAhead = EventFile::kReadAhead;
    static_assert(kReadAhead <= kSlack);
    assert(name.size() <= kReadAhead);
    assert((name.empty() || name[0] != '$') && name.find('\n') == std::string_view::npos);
    if (Lacks<room>(name.size())) return PutText(name);
    std::memcpy(at_, name.data(), kReadAhead);
    at_ += name.size();
  }

  // The same as PutText for a text without line feeds: only its first
  // character could start a collection, which a reserved room rules out.
  template <Room room = Room::Checked>
  [[gnu::always_inline]] void PutWord(std::string_view word) {
    if (room == Room::Checked && !word.empty() && word[0] == '$') return PutText(word);
    PutName<room>(word);
  }

  // "READONLY " or nothing. The nine characters are stored either way and
  // kept only for READONLY: modes are mixed, so a branch would often be
  // guessed wrong.
  template <Room room = Room::Checked>
  [[gnu::always_inline]] void PutMode(ArgMode mode) {
    static constexpr std::string_view kReadonly = "READONLY ";
    std::size_t length = mode == ArgMode::Readonly ? kReadonly.size() : 0;
    if (Lacks<room>(kReadonly.size())) return PutText(kReadonly.substr(0, length));
    std::memcpy(at_, kReadonly.data(), kReadonly.size());
    at_ += length;
  }

  // A character that a reserved room rules out as a start of a collection or
  // an end of a line.
  template <Room room = Room::Checked>
  [[gnu::always_inline]] void PutChar(char c) {
    bool special = c == '$' || c == '\n';
    assert(room == Room::Checked || !special);
    if ((room == Room::Checked && special) || Lacks<room>(1)) {
      return PutText(std::string_view(&c, 1));
    }
    *at_++ = c;
  }

  [[gnu::always_inline]] void PutText(std::string_view text) {
    Release();
    out_.PutText(text);
    Hold();
  }

  // Hands the position back to the Output for other writing, and takes it
  // again afterwards.
  [[gnu::always_inline]] void Release() {
    out_.cursor_ = at_;
    held_ = false;
  }
  [[gnu::always_inline]] void Hold() {
    at_ = out_.cursor_;
    end_ = out_.end_;
    held_ = true;
  }
  bool Held() const { return held_; }

 private:
  // Whether n characters lack room here, so that the piece takes the long
  // way. A reserved room has them.
  template <Room room>
  [[gnu::always_inline]] bool Lacks(std::size_t n) const {
    if constexpr (room == Room::Reserved) {
      assert(n <= static_cast<std::size_t>(reserved_ - at_));
      return false;
    } else {
      return n > Space();
    }
  }

  Output& out_;
  char* at_;
  char* end_;
  char* reserved_ = nullptr;  // the end of the room last reserved, for the assertions
  bool held_;
};

}  // namespace Template
}  // namespace tessel
