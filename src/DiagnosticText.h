// A diagnostic as the lines of text that a run prints on its streams.
#pragma once

#include <string>
#include <string_view>

#include "Diagnostic.h"

namespace tessel {

// "tessel: file Sort.evt, line 3: warning: ...\n", and the other forms
// that each code has; a hint is "tessel: hint: ...\n".
std::string TextLine(const Diagnostic& diagnostic);

// The line that the range starts on, and a caret under the range, as
// compilers show them:
//     3 | OUTPUT End (x: INTEGER);
//       |        ^~~
// Nothing where the range has no column or does not lie in sourceLine.
std::string CaretLines(const Diagnostic& diagnostic, std::string_view sourceLine);

}  // namespace tessel
