// An open event file as the reader reads it, for the requests that need its
// records, and the places of the record's texts in the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "EventFile.h"

namespace tessel::lsp {

// The record of the text; nothing where it does not parse.
std::optional<EventFile> Parsed(std::string_view text);

// The record of the whole declarations before the text's syntax error: an
// import clause or an event up to its semicolon, or an ALGDATA section up to
// its blank line. The whole file where it parses.
EventFile ParsedBeforeError(std::string_view text);

// The byte offset in the file of a view that the reader took from it: an
// import's name.
std::size_t OffsetOf(const EventFile& file, std::string_view name);

// Whether the group has no brackets, and so its type's default print
// procedure.
bool TakesDefault(const EventFile& file, const EventFile::ArgGroup& group);

}  // namespace tessel::lsp
