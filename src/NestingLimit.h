// How deeply the checkers of --verify follow nested constructs. They descend
// once per level, so a hostile event file or template would otherwise
// overflow the stack; generated units nest a few levels, hand-written ones a
// few dozen.
#pragma once

#include <string>

namespace tessel {

inline constexpr int kMaxNesting = 256;

// The fault of a construct nested past the limit, without its "line N: ".
inline std::string NestingFault() {
  return "nesting deeper than " + std::to_string(kMaxNesting) + " levels";
}

}  // namespace tessel
