// Expands a template over the event model of one file into generated text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TemplateCut.h"

namespace tessel {

struct EventFile;
class Writer;

namespace Template {

// The longest interface name that a "$" line may give.
inline constexpr std::size_t kMaxImportName = 1024;

// The most that one write to the output holds. Each write costs the system a
// fixed part besides its copy: on a large run, writes of 256 KiB took a tenth
// less time than writes of 64 KiB, and larger ones saved no more, while the
// buffer still fits in a core's cache.
inline constexpr std::size_t kMaxWrite = 256 * 1024;

// How an expansion ended. The two template faults end the run; so do the
// output's failures, which the caller reports with the file's name.
enum class Result {
  Done,
  BadTemplate,        // a loop or placeholder used where it cannot be
  ImportNameTooLong,  // a "$" name of more than kMaxImportName characters
  WriteFailed,
  WriteInterrupted,
};

// Where in the template a fault stopped the expansion, and why.
struct Fault {
  std::size_t line = 0;  // from 1
  std::string reason;    // "\"#}\" with no loop open"
};

// For each generated line, the template line (from 1) that it came from: the
// line of the line feed that ends it, or of the placeholder that wrote that.
// One more entry stands for what follows the last line feed, and names the
// template's last line.
using LineOrigins = std::vector<std::size_t>;

// For each generated line, as LineOrigins counts them, the event whose loop
// pass wrote the line feed that ends it: its place in the file's events, or
// kNoEvent for a line written outside every event loop.
inline constexpr std::uint32_t kNoEvent = UINT32_MAX;
using LineEvents = std::vector<std::uint32_t>;

// Writes the expansion of templateText to out, which stays open. On a template
// fault, out has received the text generated before it, and fault (when
// given) says where and what. The origins of the lines are kept only when
// asked for, since that costs time.
Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, std::string_view templateText,
                Writer& out, Fault* fault = nullptr, LineOrigins* origins = nullptr);

// The same, keeping the origins of the lines and their events.
Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, std::string_view templateText,
                Writer& out, Fault* fault, LineOrigins& origins, LineEvents& events);

// The same for a template that the build may have cut ahead of time. Its
// steps serve the expansion that keeps no origins; one that keeps them cuts
// the text anew, with every run looked at, and so does one of a template
// without steps.
Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, const CutTemplate& cut, Writer& out,
                Fault* fault = nullptr, LineOrigins* origins = nullptr);

// The same for a built-in template that the build compiled into a function
// of its own (CompiledTemplate.h), which keeps no origins; text is the one
// that it was compiled from.
struct CompiledTemplate;
Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, const CompiledTemplate& compiled,
                std::string_view text, Writer& out, Fault* fault = nullptr);

}  // namespace Template
}  // namespace tessel
