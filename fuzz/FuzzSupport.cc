/*
 * Supplies input to the code under test, captures its output and stops the process when a check
 * fails. BytesReader advances offset_ across Fill calls, while RecordingWriter gathers pieces_.
 * Those pieces can then be joined, or checked one by one, where a bad size ends in Fail.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>

namespace tessel::fuzz {

void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** invariant failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::fflush(stderr);
  __builtin_trap();
}

std::uint64_t HashOf(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  // Unsigned bytes avoid sign extension, and the product wraps modulo 2^64.
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

IoStatus BytesReader::Fill(char* buf, std::size_t capacity, std::size_t& got) {
  std::size_t end = bytes_.size();
  if (fault_) {
    // With 10 bytes, chunk 4, ample capacity and a fault at 6, calls give 4 bytes, then 2, then
    // the fault, which repeats because offset_ stays put.
    if (offset_ == fault_->at) {
      errors_ = fault_->errors;
      return fault_->status;
    }
    end = std::min(end, fault_->at);
  }
  got = std::min({chunk_, capacity, end - offset_});
  bytes_.copy(buf, got, offset_);
  offset_ += got;
  return got == 0 ? IoStatus::End : IoStatus::Ok;
}

IoStatus RecordingWriter::Write(std::string_view text) {
  pieces_.emplace_back(text);
  // Later writes return Ok yet are still recorded, so a caller that carries on shows up as extra
  // pieces.
  if (failAt_ && pieces_.size() == *failAt_ + 1) return failure_;
  return IoStatus::Ok;
}

std::string Joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

void RequirePiecesBounded(const std::vector<std::string>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].empty() || pieces[i].size() > kMaxPiece) {
      Fail("every write is a piece of 1 to kMaxPiece characters",
           "piece " + std::to_string(i) + " has " + std::to_string(pieces[i].size()));
    }
  }
}

std::string Excerpt(std::string_view text, std::size_t from, std::size_t length) {
  std::string shown = "\"";
  // Clamping keeps substr from throwing when from lies past the end.
  for (char c : text.substr(std::min(from, text.size()), length)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\\' || c == '"') {
      shown += '\\';
      shown += c;
    } else if (u < 32 || u >= 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

}  // namespace tessel::fuzz
