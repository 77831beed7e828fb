// A text made of another, repeated: the large and deeply nested inputs of the
// tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessel {

inline std::string Repeat(std::string_view text, std::size_t times) {
  std::string repeated;
  repeated.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

}  // namespace tessel
