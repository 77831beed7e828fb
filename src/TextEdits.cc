#include "TextEdits.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace tessel {
namespace {

// Offsets of lines and columns, found through the start of each line.
class Lines {
 public:
  explicit Lines(std::string_view text) : size_(text.size()) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }

  // A position outside the text is taken for the nearest place in it, so
  // that no edit reaches past its line.
  std::size_t OffsetOf(Position at) const {
    auto line = static_cast<std::size_t>(
        std::clamp<std::int64_t>(at.line, 1, static_cast<std::int64_t>(starts_.size())));
    std::size_t start = starts_[line - 1];
    std::size_t end = line < starts_.size() ? starts_[line] - 1 : size_;  // its line feed
    auto column = static_cast<std::size_t>(std::max<std::int64_t>(at.column, 1));
    return std::min(start + column - 1, end);
  }

  Position PositionOf(std::size_t offset) const {
    auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return {after - starts_.begin(), static_cast<std::int64_t>(offset - *(after - 1)) + 1};
  }

 private:
  std::vector<std::size_t> starts_;
  std::size_t size_;
};

// An edit in offsets; order is its place among all edits.
struct Piece {
  std::size_t start, end;
  std::string_view text;
  std::size_t order;
};

using EditKey = std::vector<std::tuple<std::size_t, std::size_t, std::string_view>>;

}  // namespace

FixedText ApplyFixes(std::string_view text, std::span<const Diagnostic> diagnostics) {
  Lines lines(text);
  std::vector<Piece> pieces;
  std::set<EditKey> made;
  for (const Diagnostic& diagnostic : diagnostics) {
    for (const Fix& fix : diagnostic.fixes) {
      EditKey key;
      std::vector<Piece> its;
      for (const TextEdit& edit : fix.edits) {
        std::size_t start = lines.OffsetOf(edit.range.start);
        std::size_t end = std::max(start, lines.OffsetOf(edit.range.end));
        key.emplace_back(start, end, edit.text);
        its.push_back({start, end, edit.text, pieces.size() + its.size()});
      }
      if (made.insert(std::move(key)).second) pieces.insert(pieces.end(), its.begin(), its.end());
    }
  }
  // At one offset, insertions come before a replacement.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return std::tuple(a.start, a.end > a.start, a.order) <
           std::tuple(b.start, b.end > b.start, b.order);
  });
  std::size_t reached = 0;  // the end of the bytes replaced so far
  for (const Piece& piece : pieces) {
    if (piece.start < reached) return {"", 0, lines.PositionOf(piece.start)};
    reached = std::max(reached, piece.end);
  }
  FixedText fixed{"", made.size(), std::nullopt};
  std::size_t from = 0;
  for (const Piece& piece : pieces) {
    fixed.text.append(text.substr(from, piece.start - from)).append(piece.text);
    from = piece.end;
  }
  fixed.text.append(text.substr(from));
  return fixed;
}

}  // namespace tessel
