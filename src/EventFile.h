// The event model of one .evt file, and the reader that fills it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class Reader;

// A text whose identity matters: the arguments of one declaration group share
// one type object and one print-procedure object, and the generator groups
// arguments by comparing these pointers, never their characters.
using SharedText = std::shared_ptr<const std::string>;

enum class EventStyle : std::uint8_t { OutputEvent, UpdateEvent, FeedbackEvent };
enum class ArgMode : std::uint8_t { Value, Readonly };

// "OutputEvent", "UpdateEvent" or "FeedbackEvent".
std::string_view StyleName(EventStyle style);

struct EventFile {
  struct EventArg {
    ArgMode mode = ArgMode::Value;
    std::string name;
    SharedText type;
    SharedText printProc;  // possibly empty, never null
  };

  struct Event {
    char priority = '1';  // one digit
    std::string name;
    std::vector<EventArg> args;
    EventStyle style = EventStyle::OutputEvent;
  };

  std::vector<std::string> imports;    // in file order, repeats kept
  std::optional<std::string> algData;  // absent without an ALGDATA section
  std::vector<Event> events;

  // Reads the whole event file from reader, which stays open. Returns the
  // message of the first error ("line N: ..."), leaving file empty, or nothing
  // once file is filled.
  static std::optional<std::string> Parse(Reader& reader, EventFile& file);
};

}  // namespace tessel
