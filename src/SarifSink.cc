#include "SarifSink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tessel {
namespace {

using json = nlohmann::ordered_json;

// A byte column of line as a column of characters, each UTF-8 character
// counting once; past the line's end, each byte counts once.
std::int64_t CharacterColumn(std::string_view line, std::int64_t byteColumn) {
  auto bytes = static_cast<std::size_t>(byteColumn - 1);
  std::string_view before = line.substr(0, std::min(bytes, line.size()));
  auto characters = std::count_if(before.begin(), before.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return static_cast<std::int64_t>(characters) + static_cast<std::int64_t>(bytes - before.size()) +
         1;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The path as a URI reference: a relative path stays relative, an absolute
// one becomes a file URI, and every byte that a path segment may not hold
// as it is, ":" too, is percent-encoded.
std::string UriOf(std::string_view path) {
  std::string uri = path.starts_with('/') ? "file://" : "";
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte) || c == '/') {
      uri += c;
    } else {
      uri += '%';
      uri += "0123456789ABCDEF"[byte >> 4];
      uri += "0123456789ABCDEF"[byte & 15];
    }
  }
  return uri;
}

// The region of a range, or nothing for a range in no line: the file as a
// whole. A range without a column is its whole line.
std::optional<json> RegionOf(const Range& range, SourceLines* source) {
  if (range.start.line <= 0) return std::nullopt;
  json region = {{"startLine", range.start.line}};
  if (range.start.column <= 0) return region;
  auto column = [&](const Position& at) {
    return source ? CharacterColumn(source->Line(at.line), at.column) : at.column;
  };
  region["startColumn"] = column(range.start);
  if (range.end.line > range.start.line) region["endLine"] = range.end.line;
  if (range.end.line >= range.start.line && range.end.column > 0) {
    region["endColumn"] = column(range.end);
  }
  return region;
}

// source holds the lines of file, or is null where they are not at hand.
json PhysicalLocation(const std::string& file, const Range& range, SourceLines* source) {
  json location = {{"artifactLocation", {{"uri", UriOf(file)}}}};
  if (std::optional<json> region = RegionOf(range, source)) location["region"] = *region;
  return location;
}

std::string_view LevelOf(Severity severity) {
  switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note:
    case Severity::Hint: return "note";
  }
  return "none";
}

json FixOf(const Fix& fix, const std::string& file, SourceLines& source) {
  json replacements = json::array();
  for (const TextEdit& edit : fix.edits) {
    // Every edit lies on a line, so the empty region of none never stands here.
    json replacement = {{"deletedRegion", RegionOf(edit.range, &source).value_or(json::object())}};
    replacement["insertedContent"] = {{"text", edit.text}};
    replacements.push_back(std::move(replacement));
  }
  return {{"description", {{"text", fix.title}}},
          {"artifactChanges", json::array({{{"artifactLocation", {{"uri", UriOf(file)}}},
                                            {"replacements", std::move(replacements)}}})}};
}

json Rules() {
  json rules = json::array();
  for (const CodeRow& row : kCodes) rules.push_back({{"id", row.name}});
  return rules;
}

}  // namespace

SarifSink::SarifSink(DataOutput out) : out_(std::move(out)) {}

SarifSink::~SarifSink() = default;

void SarifSink::Report(const Diagnostic& d, Stream, SourceLines& source) {
  json result = {
      {"ruleId", NameOf(d.code)},
      {"ruleIndex", static_cast<std::size_t>(d.code)},
      {"level", LevelOf(d.severity)},
      {"message", {{"text", d.message}}},
      {"locations",
       json::array({{{"physicalLocation", PhysicalLocation(d.file, d.range, &source)}}})}};
  if (!d.related.empty()) {
    json related = json::array();
    for (const RelatedPlace& place : d.related) {
      // The lines at hand are those of the diagnostic's own file.
      SourceLines* lines = place.file == d.file ? &source : nullptr;
      related.push_back({{"id", related.size()},
                         {"physicalLocation", PhysicalLocation(place.file, place.range, lines)},
                         {"message", {{"text", place.message}}}});
    }
    result["relatedLocations"] = std::move(related);
  }
  if (!d.fixes.empty()) {
    json fixes = json::array();
    for (const Fix& fix : d.fixes) fixes.push_back(FixOf(fix, d.file, source));
    result["fixes"] = std::move(fixes);
  }
  results_.push_back(std::move(result));
}

std::optional<SinkFailure> SarifSink::Finish(int status) {
  json run = {
      {"tool", {{"driver", {{"name", "tessel"}, {"version", TESSEL_VERSION}, {"rules", Rules()}}}}},
      {"invocations", json::array({{{"executionSuccessful", status == 0}, {"exitCode", status}}})},
      {"columnKind", "unicodeCodePoints"},
      {"results", std::move(results_)}};
  json log = {{"$schema",
               "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
               "sarif-schema-2.1.0.json"},
              {"version", "2.1.0"},
              {"runs", json::array({std::move(run)})}};
  // A name or quoted text of bytes that are no UTF-8 shows U+FFFD in their place.
  out_.Write(log.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
  return out_.Close();
}

}  // namespace tessel
