// The words of the advice on an event file, from what its reader found.
#pragma once

#include <string>

#include "EventFile.h"

namespace tessel {

// The hint that follows a parse error, or the empty text where none helps.
std::string ParseErrorHint(const EventFile::ErrorContext& context);

// The warning at the NUL byte that ended the input before the file's end.
std::string IgnoredTailWarning(const EventFile::IgnoredTail& tail);

}  // namespace tessel
