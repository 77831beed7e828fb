/*
 * Turns a diagnostic into the text that a run prints. TextLine picks the lead by severity, and
 * only errors go on to ErrorLine, where the form of the code decides the wording. CaretLines is
 * separate and draws the source line with a marker below it, returning an empty string when there
 * is no column to point at.
 */
#include "DiagnosticText.h"

#include <algorithm>

#include "Quoting.h"

namespace tessel {
namespace {

std::string LineOf(const Range& range) {
  return ", line " + std::to_string(range.start.line);
}

std::string ErrorLine(const Diagnostic& d) {
  switch (RowOf(d.code).form) {
    case Form::Located: return "file " + d.file + LineOf(d.range) + ": " + d.message;
    case Form::Template: return "bad template file " + d.file + LineOf(d.range) + ": " + d.message;
    case Form::ImportName:
      return "imported interface name too long! (" + d.file + LineOf(d.range) + ": " + d.message +
             ")";
    case Form::Unit: {
      std::string line = "file " + d.file + LineOf(d.range) + ": " + d.message;
      if (!d.related.empty()) {
        // Only the first related place is named, so the template line has to come first in
        // related.
        line += " (from " + d.related[0].file + LineOf(d.related[0].range) + ")";
      }
      return line;
    }
  }
  return d.message;
}

// Whether the byte starts a character, rather than going on with one.
bool IsFirstByte(char c) {
  // In UTF-8 every byte after a character's first has the form 10xxxxxx: of C3 A9 only C3 counts,
  // so the pair takes one column.
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::string TextLine(const Diagnostic& d) {
  switch (d.severity) {
    case Severity::Error: return "tessel: " + ErrorLine(d) + "\n";
    case Severity::Warning: {
      std::string lead = "tessel: file " + d.file;
      if (d.range.start.line > 0) lead += LineOf(d.range);
      return lead + ": warning: " + d.message + "\n";
    }
    case Severity::Note: return "tessel: note: " + d.message + "\n";
    case Severity::Hint: return "tessel: hint: " + d.message + "\n";
  }
  return "";
}

std::string CaretLines(const Diagnostic& d, std::string_view sourceLine) {
  const Position& start = d.range.start;
  if (!sourceLine.empty() && sourceLine.back() == '\r') sourceLine.remove_suffix(1);
  if (start.line <= 0 || start.column <= 0) return "";
  auto from = static_cast<std::size_t>(start.column - 1);
  // A start just past the last byte is allowed, as for an error at the end of the input; anything
  // further is not in this line.
  if (from > sourceLine.size()) return "";
  // A range that is empty or ends on another line is marked by one caret at its start.
  std::size_t to = d.range.end.line == start.line && d.range.end.column > start.column
                       ? static_cast<std::size_t>(d.range.end.column - 1)
                       : from + 1;
  to = std::min(to, sourceLine.size());
  // The caret stands under the line as shown, escapes and all: under the
  // "\t" that shows a tab stand two blanks, and a character beyond ASCII
  // takes one column.
  std::string under;
  for (char c : ShownForMessage(sourceLine.substr(0, from))) {
    if (IsFirstByte(c)) under += ' ';
  }
  under += '^';
  std::size_t width = 0;
  for (char c : ShownForMessage(sourceLine.substr(from, to > from ? to - from : 0))) {
    width += IsFirstByte(c);
  }
  // For columns 8 to 11, from is 7 and to is 10: seven blanks, the caret, then two "~" for a width
  // of 3.
  if (width > 1) under.append(width - 1, '~');
  std::string number = std::to_string(start.line);
  return " " + number + " | " + ShownForMessage(sourceLine) + "\n " +
         std::string(number.size(), ' ') + " | " + under + "\n";
}

}  // namespace tessel
