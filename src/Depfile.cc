#include "Depfile.h"

namespace tessel {
namespace {

// make halves a run of backslashes before a blank or "#", and an odd one left
// over escapes it; any other backslash stands for itself, and "$" is written
// "$$". ninja reads the same, except that before "#" it drops the escaping
// backslash alone, so it reads more backslashes there than make. No name ends
// with a backslash: every one ends with a fixed suffix or with "evt".
std::string Quoted(const std::string& name) {
  std::string quoted;
  std::size_t backslashes = 0;
  for (char c : name) {
    if (c == ' ' || c == '#') quoted.append(backslashes + 1, '\\');
    if (c == '$') quoted += '$';
    quoted += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return quoted;
}

}  // namespace

std::string FormatDepfile(std::span<const std::string> targets,
                          std::span<const std::string> prerequisites) {
  std::string text;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    text += Quoted(targets[i]);
    text += i + 1 < targets.size() ? " \\\n" : ":";
  }
  for (const std::string& name : prerequisites) text += " \\\n  " + Quoted(name);
  text += '\n';
  return text;
}

}  // namespace tessel
