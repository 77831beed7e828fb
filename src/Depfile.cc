#include "Depfile.h"

namespace tessel {
namespace {

// ninja ends a name at each of these, and keeps the backslash that would
// escape one.
constexpr std::string_view kNinjaStops = "\"&'*<>?^`|";
// make reads a recipe after ";", a variable after "=" and a wildcard at "[",
// escaped or not.
constexpr std::string_view kMakeStops = ";=[";

// Text as a message quotes it, in quotes of the kind that it does not hold.
std::string Shown(std::string_view text) {
  char quote = text == "\"" ? '\'' : '"';
  std::string shown(1, quote);
  shown += text;
  shown += quote;
  return shown;
}

std::string CannotRead(std::string_view reader, char c) {
  std::string reason(reader);
  reason += " cannot read ";
  reason += Shown({&c, 1});
  reason += " in a name";
  return reason;
}

enum class Side { Target, Prerequisite };

// make reads a blank, "#" and ":" escaped by a backslash, and halves the
// backslashes right before them; in a target, where "%" would make the rule a
// pattern, it reads "%" so too. Any other backslash stands for itself, and
// "$" is written "$$". ninja reads the same, except that it keeps the
// backslash of "\%", and with "deps = gcc" it reads no target at all. No name
// ends with a backslash: every one ends with a fixed suffix or with "evt".
std::string Quoted(const std::string& name, Side side) {
  std::string quoted;
  std::size_t backslashes = 0;
  for (char c : name) {
    bool escaped = c == ' ' || c == '#' || c == ':' || (c == '%' && side == Side::Target);
    if (escaped) quoted.append(backslashes + 1, '\\');
    if (c == '$') quoted += '$';
    quoted += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return quoted;
}

}  // namespace

std::optional<std::string> WhyDepfileCannotName(std::string_view name) {
  if (name.starts_with('~')) return "make reads a leading \"~\" as a home directory";
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    auto byte = static_cast<unsigned char>(c);
    if (c == '\n') return "make cannot read a line feed in a name";
    if (byte < 0x20 || byte == 0x7f) return "ninja cannot read a control character in a name";
    if (kMakeStops.find(c) != std::string_view::npos) return CannotRead("make", c);
    if (kNinjaStops.find(c) != std::string_view::npos) return CannotRead("ninja", c);
    char next = i + 1 < name.size() ? name[i + 1] : '\0';
    // ninja halves no backslashes there, and splits the name after "\$".
    if (c == '\\' && (next == '#' || next == ':' || next == '$')) {
      std::string reason = "make and ninja read ";
      reason += Shown(name.substr(i, 2));
      reason += " differently";
      return reason;
    }
  }
  return std::nullopt;
}

std::string FormatDepfile(std::span<const std::string> targets,
                          std::span<const std::string> prerequisites) {
  std::string text;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    text += Quoted(targets[i], Side::Target);
    text += i + 1 < targets.size() ? " \\\n" : ":";
  }
  for (const std::string& name : prerequisites) {
    text += " \\\n  " + Quoted(name, Side::Prerequisite);
  }
  text += '\n';
  return text;
}

}  // namespace tessel
