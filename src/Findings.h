// The diagnostics of the event-file check as it makes them. Each place is a
// view of the file's text, and is given its line and column once all are
// made, in one pass over the text: a file with many findings on one long
// line costs no more than one with each on a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostic.h"

namespace tessel {

// A place in the event file: the text of a token there, or, where the
// record's text is no part of the file (a default print procedure), the
// whole of the line.
struct Place {
  std::int64_t line = 0;  // 0: the file as a whole
  std::string_view text;
};

class Findings {
 public:
  // A warning; returns its number, for what is added to it.
  std::size_t Warn(Code code, Place place, std::string message);

  // Another place that the warning speaks of, such as the first of two
  // declarations.
  void AddRelated(std::size_t warning, Place place, std::string message);

  // A fix of one edit, which replaces the place's text; an empty text inserts.
  void AddFix(std::size_t warning, std::string title, Place place, std::string text);

  bool empty() const { return diagnostics_.empty(); }

  // The warnings, placed in text, which is the file's, in the order of their
  // lines, those without a line first.
  std::vector<Diagnostic> Placed(std::string_view text) &&;

 private:
  // Where a range goes once placed: its warning's own, or that of the
  // warning's related place or fix of the given number.
  enum class Slot : std::uint8_t { Own, Related, Fix };
  struct Anchor {
    std::size_t warning;
    Slot slot;
    std::size_t number;
    Place place;
  };

  Range& RangeOf(const Anchor& anchor);

  std::vector<Diagnostic> diagnostics_;
  std::vector<Anchor> anchors_;
};

}  // namespace tessel
