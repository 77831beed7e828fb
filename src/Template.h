// Expands a template over the event model of one file into generated text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessel {

struct EventFile;
class Writer;

namespace Template {

// The longest interface name that a "$" line may give.
inline constexpr std::size_t kMaxImportName = 1024;

// The most that one write to the output holds: enough that the system calls
// cost little next to the expansion.
inline constexpr std::size_t kMaxWrite = 64 * 1024;

// How an expansion ended. The two template faults end the run; so do the
// output's failures, which the caller reports with the file's name.
enum class Result {
  Done,
  BadTemplate,        // a loop or placeholder used where it cannot be
  ImportNameTooLong,  // a "$" name of more than kMaxImportName characters
  WriteFailed,
  WriteInterrupted,
};

// Writes the expansion of templateText to out, which stays open. On a template
// fault, out has received the text generated before it.
Result Generate(const EventFile& file, std::string_view algName,
                std::optional<std::string_view> viewName, std::string_view templateText,
                Writer& out);

}  // namespace Template
}  // namespace tessel
