// The event model of one .evt file, and the reader that fills it.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostic.h"
#include "UninitializedAllocator.h"

namespace tessel {

class Reader;

enum class EventStyle : std::uint8_t { OutputEvent, UpdateEvent, FeedbackEvent };
enum class ArgMode : std::uint8_t { Value, Readonly };

// Every spelling of a style, so that the reader, the expander, the probe and
// the check cannot disagree on one.
struct StyleSpelling {
  EventStyle style;
  std::string_view keyword;  // that declares an event of the style
  std::string_view name;     // that #(_EVENTSTYLE_) writes
  std::string_view word;     // that messages say
};

// In the order of EventStyle: a style's place is its StyleOf.
inline constexpr StyleSpelling kEventStyles[] = {
    {EventStyle::OutputEvent, "OUTPUT", "OutputEvent", "output"},
    {EventStyle::UpdateEvent, "UPDATE", "UpdateEvent", "update"},
    {EventStyle::FeedbackEvent, "FEEDBACK", "FeedbackEvent", "feedback"},
};
constexpr int kStyles = static_cast<int>(std::size(kEventStyles));

// The style's place in kEventStyles, and its bit in a set of styles.
constexpr int StyleOf(EventStyle style) {
  return static_cast<int>(style);
}

static_assert(
    [] {
      for (int s = 0; s < kStyles; ++s) {
        if (StyleOf(kEventStyles[s].style) != s) return false;
      }
      return kEventStyles[kStyles - 1].style == EventStyle::FeedbackEvent;
    }(),
    "one spelling for each style, in the order of EventStyle, up to its last");

// "OutputEvent", "UpdateEvent" or "FeedbackEvent".
constexpr std::string_view StyleName(EventStyle style) {
  return kEventStyles[StyleOf(style)].name;
}

// Whether the word is a keyword that declares an event: a style's, or
// PROCEDURE, which declares an output event.
bool IsEventKeyword(std::string_view word);

// The texts of the events, arguments and groups are where they lie in the
// record's bytes (TextRef), as the records of a dense file outweigh its text;
// View gives one back. The imports and the ALGDATA text, few, are views into
// the bytes. The record owns its bytes: moving it keeps the views valid,
// copying it would not. Every line is the line on which that name's token
// stands; it is 32-bit for the same weight, and the reader refuses a file
// whose lines do not fit.
struct EventFile {
  // Where a text lies in the record's bytes. 48 bits of offset reach every
  // byte that memory can hold, and 16 bits of size every text that the reader
  // takes, an identifier having at most 256 characters; kept in 32-bit
  // halves, so that a group of two is 20 bytes, not 24.
  class TextRef {
   public:
    TextRef() = default;
    TextRef(std::size_t at, std::size_t size)
        : low_(static_cast<std::uint32_t>(at)),
          high_(static_cast<std::uint16_t>(at >> 32)),
          size_(static_cast<std::uint16_t>(size)) {
      assert(at >> 48 == 0 && size <= UINT16_MAX);
    }
    std::size_t at() const { return std::size_t{high_} << 32 | low_; }
    std::size_t size() const { return size_; }

   private:
    std::uint32_t low_ = 0;
    std::uint16_t high_ = 0;
    std::uint16_t size_ = 0;
  };

  // One declaration group, such as "READONLY i, j: CARDINAL [Fmt.Pad]". Groups
  // are told apart by their index, never by their texts: two groups with the
  // same spellings are still two groups.
  struct ArgGroup {
    ArgMode mode = ArgMode::Value;
    TextRef type;
    TextRef printProc;  // possibly empty
  };

  struct EventArg {
    TextRef name;
    std::uint32_t group = 0;  // index into groups
    std::uint32_t line = 0;
  };

  // The arguments are args[firstArg] to args[firstArg + argCount - 1]. 32-bit
  // indexes would need billions of arguments, far more than memory holds, to
  // overflow.
  struct Event {
    TextRef name;
    char priority = '1';  // one digit
    EventStyle style = EventStyle::OutputEvent;
    // Set by the reader when the event's name and its arguments' names,
    // types and print procedures each have at most kReadAhead characters,
    // from whose start kReadAhead may be read: then an expansion copies each
    // with one move of fixed size, without a look at its length. The
    // reader's names are identifiers and its priorities digits, which such
    // copies rely on too. A record built another way leaves it false.
    bool fitsReadAhead = false;
    std::uint32_t line = 0;
    std::uint32_t firstArg = 0;
    std::uint32_t argCount = 0;
  };

  // The records of a large file are most of the run's memory: the flag
  // takes a byte that was padding.
  static_assert(sizeof(Event) == 24 && sizeof(EventArg) == 16 && sizeof(ArgGroup) == 20);

  struct Import {
    std::string_view name;
    std::uint32_t line = 0;
  };

  struct AlgData {
    std::string_view text;
    std::uint32_t line = 0;  // of the ALGDATA keyword
  };

  EventFile() = default;
  EventFile(EventFile&&) = default;
  EventFile& operator=(EventFile&&) = default;

  // A NUL byte that ended the input before the end of a file of known size;
  // the bytes after it were never read.
  struct IgnoredTail {
    std::int64_t line = 0;    // the NUL's
    std::uint64_t bytes = 0;  // after the NUL, by the file's size
    friend bool operator==(const IgnoredTail&, const IgnoredTail&) = default;
  };

  std::vector<Import> imports;     // in file order, repeats kept
  std::optional<AlgData> algData;  // absent without an ALGDATA section
  std::vector<Event> events;
  std::vector<EventArg> args;  // of all events, in file order
  std::vector<ArgGroup> groups;
  std::optional<IgnoredTail> ignoredTail;  // absent where the input ended at the file's end
  // Whether a NUL byte ended the input: the file holds it, and perhaps more,
  // after Text().
  bool endedAtNul = false;

  std::span<const EventArg> ArgsOf(const Event& event) const {
    return std::span<const EventArg>(args).subspan(event.firstArg, event.argCount);
  }
  const ArgGroup& GroupOf(const EventArg& arg) const { return groups[arg.group]; }

  // The bytes from the start of any text that the reader took from the file
  // that may be read, as its bytes are followed by NULs.
  static constexpr std::size_t kReadAhead = 16;

  // Whether the count bytes from at lie in the record's bytes, which are the
  // file's, the NULs after them and the default print procedures' spellings,
  // and what Keep added.
  bool CanRead(const char* at, std::size_t count) const {
    auto address = reinterpret_cast<std::uintptr_t>(at);
    auto begin = reinterpret_cast<std::uintptr_t>(bytes_.data());
    return address >= begin && address - begin + count <= bytes_.size();
  }

  // The most characters an identifier has.
  static constexpr std::size_t kMaxIdentifier = 256;

  // What a failed parse knows beyond its message, for advice.
  struct ErrorContext {
    enum class Kind : std::uint8_t {
      Other,
      // The error stands at the text after the blank line algDataEnd, which
      // ended the ALGDATA section, and that text reads like the section's
      // declarations: names, then a colon.
      DeclarationsAfterAlgData,
      SecondAlgData,       // an ALGDATA keyword after the section
      AlgDataAfterEvents,  // an ALGDATA keyword after events, with no section before
      IllegalCharacter,    // bytes holds it
      IdentifierTooLong,   // length is the identifier's
    };
    Kind kind = Kind::Other;
    std::int64_t algDataEnd = 0;
    // The character that starts no token, and up to 3 bytes of the input
    // after it, enough for any UTF-8 character.
    std::string bytes;
    std::size_t length = 0;
    // The error's line as far as it was read, without its line feed; at
    // most its first 4096 bytes.
    std::string line;
  };

  // Reads the event file from reader up to its end or its first NUL byte,
  // which ends the input; the reader stays open. Returns the first error, in
  // no file yet, leaving file empty and filling context when one is given, or
  // nothing once file is filled.
  static std::optional<Diagnostic> Parse(Reader& reader, EventFile& file,
                                         ErrorContext* context = nullptr);

  // The file as read, without the NULs after it; empty for a record built
  // another way.
  std::string_view Text() const { return {bytes_.data(), size_}; }

  std::string_view View(TextRef text) const { return {bytes_.data() + text.at(), text.size()}; }

  // For a record built by hand: a copy of text, followed by kReadAhead NULs,
  // in the record's bytes. It may move the bytes, which ends every view into them.
  TextRef Keep(std::string_view text);

 private:
  ReadBytes bytes_;  // the file as read, and NULs; a move keeps its address
  std::size_t size_ = 0;
};

// The print procedure that an argument of a type gets without brackets; the
// types of the table are the only ones that the reader knows. The reader puts
// the spellings, each with NULs after it, after the file's bytes, so that a
// group refers to one as to any text, and kReadAhead characters may be read
// from its start.
struct DefaultPrintProc {
  std::string_view type;
  char printProc[EventFile::kReadAhead + 1];
};

inline constexpr DefaultPrintProc kDefaultPrintProcs[] = {
    {"INTEGER", "Fmt.Int"},        {"BOOLEAN", "ParloFmt.Bool"}, {"CARDINAL", "Fmt.Int"},
    {"REAL", "ParloFmt.Real"},     {"LONGREAL", "Fmt.LongReal"}, {"EXTENDED", "Fmt.Extended"},
    {"Text.T", "TextConv.Encode"}, {"TEXT", "TextConv.Encode"},
};
static_assert(std::ranges::all_of(kDefaultPrintProcs,
                                  [](const DefaultPrintProc& d) {
                                    return d.printProc[EventFile::kReadAhead] == '\0';
                                  }),
              "every default print procedure fits the read-ahead");

}  // namespace tessel
