// Advice that a run gives without stopping, about an event file or a template.
#pragma once

#include <cstdint>
#include <string>

namespace tessel {

// The line that a warning concerns (0 where none fits), and what goes wrong,
// with what to write instead.
struct Warning {
  std::int64_t line = 0;
  std::string text;

  friend bool operator==(const Warning&, const Warning&) = default;
};

}  // namespace tessel
