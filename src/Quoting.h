// Texts from the input as messages show them. A file name, a template or an
// event file may hold any byte, and a message must not carry one that a
// terminal would take as a command.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// The text with an escape for each byte that could act on a terminal or
// that is no part of a well-formed UTF-8 character: \t, \n and \r for those
// controls, \xHH (two lowercase hex digits) for every other control byte,
// for DEL, for each byte of a C1 control character (U+0080 to U+009F) and
// for each byte that is not well-formed UTF-8. Every other character stands
// as it is, those beyond ASCII among them, and so do the backslash and the
// double quote: a text without such bytes is shown exactly as written.
std::string ShownForMessage(std::string_view text);

// The shown text in double quotes.
std::string QuotedForMessage(std::string_view text);

}  // namespace tessel
