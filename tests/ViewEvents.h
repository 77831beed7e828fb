// The event files over which the tests of the view templates expand them.
#pragma once

#include <string_view>

namespace tessel {

// Output events with and without arguments, a READONLY argument, a feedback
// event between them, and update events with the default and an empty print
// procedure, the author's own, two groups of one type, and empty parentheses.
inline constexpr std::string_view kViewEvents =
    "IMPORT Rect, TextConv;\n"
    "OUTPUT Start;\n"
    "OUTPUT [4] Swap (i, j: CARDINAL; READONLY r: Rect.T [Rect.ToText]);\n"
    "FEEDBACK Pick (x: REAL);\n"
    "UPDATE Mark (label: TEXT; note: TEXT [ ]; n: INTEGER [Fmt.Pad];\n"
    "             READONLY a, b: INTEGER; c: INTEGER);\n"
    "UPDATE Tick ();\n";

// A feedback event alone, for which a view has nothing to do.
inline constexpr std::string_view kFeedbackOnly = "IMPORT Rect;\nFEEDBACK Pick (x: REAL);\n";

}  // namespace tessel
