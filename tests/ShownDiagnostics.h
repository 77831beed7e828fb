// Diagnostics as the tests compare them: a reader's error as "line N: ...",
// and warnings as their lines and messages.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Diagnostic.h"

namespace tessel {

inline std::optional<std::string> Shown(const std::optional<Diagnostic>& error) {
  if (!error) return std::nullopt;
  return Shown(*error);
}

// The bytes from column from to column to of a line.
inline Range On(std::int64_t line, std::int64_t from, std::int64_t to) {
  return {{line, from}, {line, to}};
}

// A warning's line (0 where none fits) and message.
struct LineAndText {
  std::int64_t line = 0;
  std::string text;
  friend bool operator==(const LineAndText&, const LineAndText&) = default;
};

inline std::vector<LineAndText> LinesAndTexts(const std::vector<Diagnostic>& diagnostics) {
  std::vector<LineAndText> shown;
  for (const Diagnostic& d : diagnostics) shown.push_back({d.range.start.line, d.message});
  return shown;
}

inline void PrintTo(const Range& range, std::ostream* os) {
  *os << range.start.line << ":" << range.start.column << "-" << range.end.line << ":"
      << range.end.column;
}

inline void PrintTo(const Fix& fix, std::ostream* os) {
  *os << "{\"" << fix.title << "\":";
  for (const TextEdit& edit : fix.edits) {
    *os << " ";
    PrintTo(edit.range, os);
    *os << " \"" << edit.text << "\"";
  }
  *os << "}";
}

inline void PrintTo(const RelatedPlace& place, std::ostream* os) {
  *os << "{" << place.file << " ";
  PrintTo(place.range, os);
  *os << " \"" << place.message << "\"}";
}

}  // namespace tessel
