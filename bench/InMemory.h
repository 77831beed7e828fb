// A reader over a text and a writer that only counts, so that the benchmarks
// measure the reader and the expander rather than the file system.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "FileLayer.h"

namespace tessel::bench {

class TextReader final : public Reader {
 public:
  explicit TextReader(std::string_view text) : rest_(text) {}

  // As a file's reader does, so that the parse makes room as it does in a run.
  std::optional<std::size_t> SizeHint() override { return rest_.size(); }

  IoStatus Close() override { return IoStatus::Ok; }

 protected:
  IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override {
    got = std::min(capacity, rest_.size());
    std::memcpy(buf, rest_.data(), got);
    rest_.remove_prefix(got);
    return got == 0 ? IoStatus::End : IoStatus::Ok;
  }

 private:
  std::string_view rest_;
};

class CountingWriter final : public Writer {
 public:
  IoStatus Write(std::string_view text) override {
    bytes_ += text.size();
    return IoStatus::Ok;
  }
  IoStatus Close() override { return IoStatus::Ok; }

  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

}  // namespace tessel::bench
