// A unit that the run will write, as the event-file check learns from it.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

// A unit that the run will write: its output file's name, and its template's
// text and name. A text that is the built-in template of that name, byte for
// byte, is checked with what the build learned from it; any other is learned
// from now.
struct UnitTemplate {
  std::string outputName;
  std::string_view text;
  std::string_view templateName;
};

}  // namespace tessel
