/*
 * Turns a diagnostic into a JSON object and writes it as one line. Report calls DiagnosticJson,
 * which builds the value from its parts through RangeJson and PositionJson; ordered_json keeps the
 * fields in the order they are listed.
 */
#include "JsonSink.h"

#include <nlohmann/json.hpp>

namespace tessel {
namespace {

using json = nlohmann::ordered_json;

json PositionJson(const Position& position) {
  return {{"line", position.line}, {"column", position.column}};
}

json RangeJson(const Range& range) {
  return {{"start", PositionJson(range.start)}, {"end", PositionJson(range.end)}};
}

json DiagnosticJson(const Diagnostic& d) {
  // Starting from an explicit array makes an empty list print as [], where a default json value
  // would print null.
  json related = json::array();
  for (const RelatedPlace& place : d.related) {
    related.push_back(
        {{"file", place.file}, {"range", RangeJson(place.range)}, {"message", place.message}});
  }
  json fixes = json::array();
  for (const Fix& fix : d.fixes) {
    json edits = json::array();
    for (const TextEdit& edit : fix.edits) {
      edits.push_back({{"range", RangeJson(edit.range)}, {"text", edit.text}});
    }
    fixes.push_back({{"title", fix.title}, {"edits", std::move(edits)}});
  }
  return {
      {"file", d.file},           {"range", RangeJson(d.range)}, {"severity", NameOf(d.severity)},
      {"code", NameOf(d.code)},   {"message", d.message},        {"related", std::move(related)},
      {"fixes", std::move(fixes)}};
}

}  // namespace

// The indent of -1 keeps the object on one line, and newlines inside strings come out escaped, so
// the one added here ends the record.
void JsonSink::Report(const Diagnostic& diagnostic, Stream, SourceLines&) {
  // A name or quoted text of bytes that are no UTF-8 shows U+FFFD in their place.
  out_.Write(DiagnosticJson(diagnostic).dump(-1, ' ', false, json::error_handler_t::replace) +
             "\n");
}

}  // namespace tessel
