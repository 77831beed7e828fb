// The words of the advice on an event file, from what its reader found.
#pragma once

#include <optional>

#include "Diagnostic.h"
#include "EventFile.h"

namespace tessel {

// The hint that follows a parse error, at its place; nothing where none helps.
std::optional<Diagnostic> ParseErrorHint(const Diagnostic& error,
                                         const EventFile::ErrorContext& context);

// The warning at the NUL byte that ended the input of file before the
// file's end.
Diagnostic IgnoredTailWarning(const EventFile& file);

}  // namespace tessel
