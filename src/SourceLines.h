// The lines of a text by number, for showing the line that a diagnostic
// points into. Lines asked for in any order cost one pass over the text in all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessel {

class SourceLines {
 public:
  SourceLines() = default;  // no text: every line is empty
  // A text whose first line is the line numbered first: the whole file, or
  // the one line of it that a reader kept.
  explicit SourceLines(std::string_view text, std::int64_t first = 1)
      : text_(text), first_(first) {}

  // Line n without its line feed; empty where there is none.
  std::string_view Line(std::int64_t n) {
    if (n < first_) return {};
    auto index = static_cast<std::size_t>(n - first_);
    while (starts_.size() <= index) {
      std::size_t feed = text_.find('\n', starts_.back());
      if (feed == std::string_view::npos) return {};
      starts_.push_back(feed + 1);
    }
    std::size_t start = starts_[index];
    if (index + 1 == starts_.size()) {
      // The line's end is found once: many diagnostics may point into one line.
      std::size_t feed = text_.find('\n', start);
      if (feed == std::string_view::npos) return text_.substr(start);
      starts_.push_back(feed + 1);
    }
    return text_.substr(start, starts_[index + 1] - 1 - start);
  }

 private:
  std::string_view text_;
  std::int64_t first_ = 1;
  // Where each line up to the last one asked for starts, so that a line
  // asked for again, or an earlier one, costs no second pass.
  std::vector<std::size_t> starts_ = {0};
};

}  // namespace tessel
