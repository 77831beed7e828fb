// The lines of a text by number, for showing the line that a diagnostic
// points into. Lines asked for in order cost one pass over the text in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessel {

class SourceLines {
 public:
  explicit SourceLines(std::string_view text) : text_(text) {}

  // Line n (from 1) without its line feed; empty where there is none.
  std::string_view Line(std::int64_t n) {
    if (n < line_) line_ = 1, start_ = 0;
    for (; line_ < n && start_ <= text_.size(); ++line_) {
      std::size_t feed = text_.find('\n', start_);
      start_ = feed == std::string_view::npos ? text_.size() + 1 : feed + 1;
    }
    if (n < 1 || start_ > text_.size()) return {};
    return text_.substr(start_, text_.find('\n', start_) - start_);
  }

 private:
  std::string_view text_;
  std::int64_t line_ = 1;
  std::size_t start_ = 0;  // of line_; past the text once it has no more lines
};

}  // namespace tessel
