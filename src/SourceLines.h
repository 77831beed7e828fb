// The lines of a text by number, for showing the line that a diagnostic
// points into. Lines asked for in order cost one pass over the text in all,
// however many diagnostics point into one line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessel {

class SourceLines {
 public:
  explicit SourceLines(std::string_view text) : text_(text) { FindEnd(); }

  // Line n (from 1) without its line feed; empty where there is none.
  std::string_view Line(std::int64_t n) {
    if (n < line_) {
      line_ = 1;
      start_ = 0;
      FindEnd();
    }
    while (line_ < n && end_ < text_.size()) {
      ++line_;
      start_ = end_ + 1;
      FindEnd();
    }
    if (n != line_) return {};
    return text_.substr(start_, end_ - start_);
  }

 private:
  void FindEnd() { end_ = std::min(text_.find('\n', start_), text_.size()); }

  std::string_view text_;
  std::int64_t line_ = 1;
  std::size_t start_ = 0, end_ = 0;  // of line_, end_ at its line feed or the text's end
};

}  // namespace tessel
