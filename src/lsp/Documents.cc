/*
 * Translates between byte offsets and the protocol's UTF-16 positions, and keeps the open
 * documents by URI. A LineMap notes the line starts once and answers from them; it only views the
 * text, which must outlive it unchanged. A ranged change builds a new map, since the edit before
 * it may have moved every later line.
 */
#include "lsp/Documents.h"

#include <algorithm>

namespace tessel::lsp {
namespace {

// The UTF-16 code units of the UTF-8 character that starts with the byte;
// a byte that starts none counts as one, as a replacement character would.
int Utf16Units(unsigned char lead) {
  // Leads F0 to F4 start characters above U+FFFF, which UTF-16 writes as a surrogate pair.
  return lead >= 0xF0 && lead <= 0xF4 ? 2 : 1;
}

// The bytes of the UTF-8 character that starts with the byte.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  // Continuation bytes and invalid leads advance by one, so scans over malformed text still end.
  return 1;
}

}  // namespace

// "ab\ncd" gives the starts 0 and 3. An empty text has one line, and a final line feed opens an
// empty last line.
LineMap::LineMap(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
    starts_.push_back(at + 1);
}

std::size_t LineMap::EndOf(std::size_t line) const {
  return line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
}

std::size_t LineMap::OffsetOf(Utf16Position position) const {
  if (position.line < 0) return 0;
  auto line = static_cast<std::size_t>(position.line);
  if (line >= starts_.size()) return text_.size();
  std::size_t at = starts_[line], end = EndOf(line);
  for (std::int64_t units = 0; at < end && units < position.character;) {
    auto lead = static_cast<unsigned char>(text_[at]);
    units += Utf16Units(lead);
    // The clamp keeps a character cut short at the line's end from carrying the offset into the
    // next line.
    at = std::min(at + Utf8Length(lead), end);
  }
  return at;
}

Utf16Position LineMap::PositionAt(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
  std::int64_t units = 0;
  for (std::size_t at = starts_[line]; at < offset;) {
    auto lead = static_cast<unsigned char>(text_[at]);
    units += Utf16Units(lead);
    at += Utf8Length(lead);
  }
  return {static_cast<std::int64_t>(line), units};
}

Utf16Position LineMap::ProtocolPosition(Position position) const {
  if (position.line <= 0) return {0, 0};
  auto line = static_cast<std::size_t>(position.line - 1);
  if (line >= starts_.size()) return PositionAt(text_.size());
  std::size_t column = position.column <= 0 ? 0 : static_cast<std::size_t>(position.column - 1);
  return PositionAt(std::min(starts_[line] + column, EndOf(line)));
}

void Documents::Open(const std::string& uri, std::string text, std::int64_t version) {
  open_[uri] = {std::move(text), version};
}

void Documents::Close(const std::string& uri) {
  open_.erase(uri);
}

bool Documents::Change(const std::string& uri,
                       std::optional<std::pair<Utf16Position, Utf16Position>> range,
                       std::string_view text, std::int64_t version) {
  auto it = open_.find(uri);
  if (it == open_.end()) return false;
  Document& document = it->second;
  if (!range) {
    document.text = text;
  } else {
    LineMap lines(document.text);
    std::size_t from = lines.OffsetOf(range->first);
    // Both offsets are taken before the replacement, which leaves the map's view stale. An end
    // before the start becomes an insertion at the start.
    std::size_t to = std::max(from, lines.OffsetOf(range->second));
    document.text.replace(from, to - from, text);
  }
  document.version = version;
  return true;
}

// The pointer holds until the document is closed; a later change shows through it.
const Document* Documents::Find(const std::string& uri) const {
  auto it = open_.find(uri);
  return it == open_.end() ? nullptr : &it->second;
}

}  // namespace tessel::lsp
