// The documents that the client has open, as the client last sent them, and
// positions in them as the protocol counts: lines from 0, and characters in
// UTF-16 code units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Diagnostic.h"

namespace tessel::lsp {

// A position as the protocol has it.
struct Utf16Position {
  std::int64_t line = 0;
  std::int64_t character = 0;
  friend bool operator==(const Utf16Position&, const Utf16Position&) = default;
};

// The lines of a text, for turning positions into offsets and back.
class LineMap {
 public:
  explicit LineMap(std::string_view text);

  // The byte offset of a position; a position past the end of its line is the
  // line's end, and one past the last line the text's end.
  std::size_t OffsetOf(Utf16Position position) const;

  // A byte offset as the protocol's position.
  Utf16Position PositionAt(std::size_t offset) const;

  // A diagnostic's position (lines and byte columns from 1; column 0, the
  // line's start) as the protocol's.
  Utf16Position ProtocolPosition(Position position) const;

 private:
  std::size_t EndOf(std::size_t line) const;

  std::string_view text_;
  std::vector<std::size_t> starts_;  // of each line
};

struct Document {
  std::string text;
  std::int64_t version = 0;
};

class Documents {
 public:
  void Open(const std::string& uri, std::string text, std::int64_t version);
  void Close(const std::string& uri);
  // Replaces the text between from and to; the whole text without a range.
  bool Change(const std::string& uri, std::optional<std::pair<Utf16Position, Utf16Position>> range,
              std::string_view text, std::int64_t version);
  const Document* Find(const std::string& uri) const;

 private:
  std::map<std::string, Document> open_;
};

}  // namespace tessel::lsp
