// Making the fixes of diagnostics in the text they point into, as --fix does
// to an event file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Diagnostic.h"

namespace tessel {

struct FixedText {
  std::string text;
  std::size_t fixes = 0;  // how many were made, each once
  // Where two edits would change the same bytes, or one would insert among
  // the bytes that another replaces: then no fix is made, and text is empty.
  std::optional<Position> overlap;
};

// The text with every fix of the diagnostics made, or, where any two
// overlap, none. Fixes with the same edits are one fix. Insertions at one
// place go in the order of the diagnostics and of their fixes, before a
// replacement that starts there; one at the end of a replacement goes after
// it. The bytes outside the edits stay as they are. Each range lies in text:
// its columns are counted in bytes from 1 and reach at most just past the
// last character of the line.
FixedText ApplyFixes(std::string_view text, std::span<const Diagnostic> diagnostics);

}  // namespace tessel
