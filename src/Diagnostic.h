// What a run has to say about a place in a file, as a record: the reader,
// the checks and the expander make them, and a renderer turns them into the
// line of text, JSON or SARIF.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

enum class Severity : std::uint8_t { Error, Warning, Note, Hint };

// "error", "warning", "note", "hint": as the diagnostics are written as data.
constexpr std::string_view NameOf(Severity severity) {
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note: return "note";
    case Severity::Hint: return "hint";
  }
  return "";
}

// Lines and columns count from 1, columns in bytes. Line 0 is no line: the
// file as a whole. Column 0 is no column: the whole line.
struct Position {
  std::int64_t line = 0;
  std::int64_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// From start to just before end.
struct Range {
  Position start, end;
  friend bool operator==(const Range&, const Range&) = default;
};

// Replaces the range's text; a range that starts where it ends inserts.
struct TextEdit {
  Range range;
  std::string text;
  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct Fix {
  std::string title;  // "add IMPORT ParloFmt"
  std::vector<TextEdit> edits;
  friend bool operator==(const Fix&, const Fix&) = default;
};

// Another place that the message speaks of.
struct RelatedPlace {
  std::string file;
  Range range;
  std::string message;
  friend bool operator==(const RelatedPlace&, const RelatedPlace&) = default;
};

// How the line of text that a run prints shows a diagnostic of each code.
enum class Form : std::uint8_t {
  Located,     // "file F, line N: MESSAGE", with "warning: " before a warning's
  Template,    // "bad template file F, line N: MESSAGE"
  ImportName,  // "imported interface name too long! (F, line N: MESSAGE)"
  Unit,        // "file F, line N: MESSAGE (from TEMPLATE, line M)"
};

// The kind of a problem, whose name stays the same from release to release
// for tools to act on.
enum class Code : std::uint8_t {
  // The event file's reader.
  SyntaxError,
  IllegalCharacter,
  IdentifierTooLong,
  UnclosedComment,
  TooManyLines,
  ReadError,
  AlgDataEndedEarly,
  SecondAlgData,
  AlgDataAfterEvents,
  NulByte,
  // The event file's names, imports and types.
  NotAnIdentifier,
  StartsWithoutLetter,
  ReservedWord,
  PredeclaredName,
  DottedImport,
  GeneratedImport,
  NameClash,
  DuplicateArgument,
  NotATypeName,
  NotAProcedureName,
  MissingImport,
  AlgDataTakesEvents,
  // Templates.
  NotADirective,
  IndentedDirective,
  StraySeparator,
  IgnoredPlaceholder,
  NoViewName,
  UnknownPlaceholder,
  OpenLoop,
  ImportLineAsText,
  BadImportLine,
  ImportListTakesText,
  OpenImportList,
  BadTemplate,
  ImportNameTooLong,
  // The units that --verify checks.
  Modula3Fault,
  LayoutFault,
};

struct CodeRow {
  Code code;
  std::string_view name;
  Form form;
};

// In the order of Code.
inline constexpr CodeRow kCodes[] = {
    {Code::SyntaxError, "syntax-error", Form::Located},
    {Code::IllegalCharacter, "illegal-character", Form::Located},
    {Code::IdentifierTooLong, "identifier-too-long", Form::Located},
    {Code::UnclosedComment, "unclosed-comment", Form::Located},
    {Code::TooManyLines, "too-many-lines", Form::Located},
    {Code::ReadError, "read-error", Form::Located},
    {Code::AlgDataEndedEarly, "algdata-ended-early", Form::Located},
    {Code::SecondAlgData, "second-algdata", Form::Located},
    {Code::AlgDataAfterEvents, "algdata-after-events", Form::Located},
    {Code::NulByte, "nul-byte", Form::Located},
    {Code::NotAnIdentifier, "not-an-identifier", Form::Located},
    {Code::StartsWithoutLetter, "starts-without-letter", Form::Located},
    {Code::ReservedWord, "reserved-word", Form::Located},
    {Code::PredeclaredName, "predeclared-name", Form::Located},
    {Code::DottedImport, "dotted-import", Form::Located},
    {Code::GeneratedImport, "generated-import", Form::Located},
    {Code::NameClash, "name-clash", Form::Located},
    {Code::DuplicateArgument, "duplicate-argument", Form::Located},
    {Code::NotATypeName, "not-a-type-name", Form::Located},
    {Code::NotAProcedureName, "not-a-procedure-name", Form::Located},
    {Code::MissingImport, "missing-import", Form::Located},
    {Code::AlgDataTakesEvents, "algdata-takes-events", Form::Located},
    {Code::NotADirective, "not-a-directive", Form::Located},
    {Code::IndentedDirective, "indented-directive", Form::Located},
    {Code::StraySeparator, "stray-separator", Form::Located},
    {Code::IgnoredPlaceholder, "ignored-placeholder", Form::Located},
    {Code::NoViewName, "no-view-name", Form::Located},
    {Code::UnknownPlaceholder, "unknown-placeholder", Form::Located},
    {Code::OpenLoop, "open-loop", Form::Located},
    {Code::ImportLineAsText, "import-line-as-text", Form::Located},
    {Code::BadImportLine, "bad-import-line", Form::Located},
    {Code::ImportListTakesText, "import-list-takes-text", Form::Located},
    {Code::OpenImportList, "open-import-list", Form::Located},
    {Code::BadTemplate, "bad-template", Form::Template},
    {Code::ImportNameTooLong, "import-name-too-long", Form::ImportName},
    {Code::Modula3Fault, "modula3-fault", Form::Unit},
    {Code::LayoutFault, "layout-fault", Form::Unit},
};

static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kCodes); ++i) {
        if (static_cast<std::size_t>(kCodes[i].code) != i) return false;
      }
      return kCodes[std::size(kCodes) - 1].code == Code::LayoutFault;
    }(),
    "one row for each code, in the order of Code, up to its last");

constexpr const CodeRow& RowOf(Code code) {
  return kCodes[static_cast<std::size_t>(code)];
}

constexpr std::string_view NameOf(Code code) {
  return RowOf(code).name;
}

struct Diagnostic {
  std::string file;  // as the run names it: a path, or "built-in NAME"
  Range range;
  Severity severity = Severity::Warning;
  Code code = Code::SyntaxError;
  std::string message;
  std::vector<RelatedPlace> related;
  std::vector<Fix> fixes;  // where the advice is mechanical
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// "line N: MESSAGE", or the message alone for a warning without a line: as
// tests and the fuzzers show a diagnostic of a file whose name they know.
inline std::string Shown(const Diagnostic& diagnostic) {
  if (diagnostic.range.start.line <= 0 && diagnostic.severity != Severity::Error)
    return diagnostic.message;
  return "line " + std::to_string(diagnostic.range.start.line) + ": " + diagnostic.message;
}

}  // namespace tessel
