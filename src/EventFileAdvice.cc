#include "EventFileAdvice.h"

namespace tessel {
std::string IgnoredTailWarning(const EventFile::IgnoredTail& tail) {
  return "a NUL byte ends the event file here; " +
         (tail.bytes == 1 ? std::string("the 1 byte after it is ignored")
                          : "the " + std::to_string(tail.bytes) + " bytes after it are ignored");
}

}  // namespace tessel
