/*
 * Splits a byte stream into messages, each a header block with a Content-Length followed by a body
 * of that many bytes, and frames outgoing bodies the same way. Next looks for the header's end,
 * reading more through Fill as needed, and keeps bytes beyond the message for the following call.
 */
#include "lsp/Framing.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "FileLayer.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kEnd = "\r\n\r\n";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only, whatever the locale.
bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The length that the header block names, without its last empty line;
// nothing where it names none, or more than one, or one too large.
std::optional<std::size_t> ContentLength(std::string_view headers) {
  std::optional<std::size_t> length;
  // The last line has no line break, so end becomes the block's size and start then passes it,
  // which ends the loop.
  for (std::size_t start = 0; start <= headers.size();) {
    std::size_t end = std::min(headers.find("\r\n", start), headers.size());
    std::string_view line = headers.substr(start, end - start);
    start = end + 2;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !SameLetters(line.substr(0, colon), "Content-Length"))
      continue;
    std::string_view value = Trimmed(line.substr(colon + 1));
    std::size_t n = 0;
    auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // A second length is refused even if equal. "12x" stops short of the value's end, and a number
    // too large for size_t sets the error.
    if (length || error != std::errc() || at != value.data() + value.size() || value.empty() ||
        n > MessageReader::kMaxBody) {
      return std::nullopt;
    }
    length = n;
  }
  return length;
}

}  // namespace

// Counts unread bytes only; false means the input ended or failed first.
bool MessageReader::Fill(std::size_t count) {
  while (bytes_.size() - start_ < count) {
    if (in_.ReadPiece(bytes_) != IoStatus::Ok) return false;
  }
  return true;
}

MessageReader::Outcome MessageReader::Next(std::string& body) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
  start_ = 0;
  // The header block: up to the first empty line.
  std::size_t searched = 0;
  for (;;) {
    std::string_view held(bytes_.data() + start_, bytes_.size() - start_);
    // Steps back three bytes because the four-byte end may be split between two reads.
    std::size_t end = held.find(kEnd, searched > 3 ? searched - 3 : 0);
    if (end != std::string_view::npos) {
      std::optional<std::size_t> length = ContentLength(held.substr(0, end));
      start_ += end + kEnd.size();
      if (!length) return Outcome::BadHeader;
      if (!Fill(*length)) return Outcome::Failed;
      // Reads through bytes_ again, as Fill may have moved the storage that held views.
      body.assign(bytes_.data() + start_, *length);
      start_ += *length;
      return Outcome::Message;
    }
    if (held.size() > kMaxHeader) {
      // No message can be found in what follows: drop it up to the end.
      start_ = bytes_.size();
      return Outcome::BadHeader;
    }
    searched = held.size();
    std::size_t before = bytes_.size() - start_;
    // Input that ends with nothing held is a regular end; inside a header it is a failure.
    if (!Fill(before + 1)) return before == 0 ? Outcome::End : Outcome::Failed;
  }
}

// The length counts bytes, not characters.
std::string Framed(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed += body;
  return framed;
}

}  // namespace tessel::lsp
