#include "lsp/Protocol.h"

#include "lsp/Uri.h"

namespace tessel::lsp {
namespace {

int SeverityNumber(Severity severity) {
  switch (severity) {
    case Severity::Error: return 1;
    case Severity::Warning: return 2;
    case Severity::Note: return 3;
    case Severity::Hint: return 4;
  }
  return 1;
}

}  // namespace

Json ToJson(Utf16Position position) {
  return {{"line", position.line}, {"character", position.character}};
}

Json RangeJson(const LineMap& lines, const Range& range) {
  Utf16Position start = lines.ProtocolPosition(range.start);
  Utf16Position end = lines.ProtocolPosition(range.end);
  // A range without columns is its whole line.
  if (range.start.column <= 0) {
    start.character = 0;
    end = lines.ProtocolPosition({range.start.line, 1 << 30});
  }
  return {{"start", ToJson(start)}, {"end", ToJson(end)}};
}

Json DiagnosticJson(const Diagnostic& diagnostic, const LineMap& lines, const std::string& uri) {
  Json json = {{"range", RangeJson(lines, diagnostic.range)},
               {"severity", SeverityNumber(diagnostic.severity)},
               {"code", std::string(NameOf(diagnostic.code))},
               {"source", "tessel"},
               {"message", diagnostic.message}};
  if (!diagnostic.related.empty()) {
    Json related = Json::array();
    for (const RelatedPlace& place : diagnostic.related) {
      bool here = place.file == diagnostic.file;
      // A place in another file has no text at hand here: its whole line.
      Json range = here ? RangeJson(lines, place.range)
                        : Json{{"start", ToJson({place.range.start.line - 1, 0})},
                               {"end", ToJson({place.range.start.line - 1, 0})}};
      related.push_back({{"location", {{"uri", here ? uri : UriOf(place.file)}, {"range", range}}},
                         {"message", place.message}});
    }
    json["relatedInformation"] = related;
  }
  return json;
}

const Json* Member(const Json& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

std::optional<std::string> StringMember(const Json& json, std::string_view key) {
  const Json* member = Member(json, key);
  if (!member || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::optional<std::int64_t> IntegerMember(const Json& json, std::string_view key) {
  const Json* member = Member(json, key);
  if (!member || !member->is_number_integer()) return std::nullopt;
  return member->get<std::int64_t>();
}

std::optional<Utf16Position> PositionOf(const Json& json) {
  std::optional<std::int64_t> line = IntegerMember(json, "line");
  std::optional<std::int64_t> character = IntegerMember(json, "character");
  if (!line || !character) return std::nullopt;
  return Utf16Position{*line, *character};
}

std::optional<std::pair<Utf16Position, Utf16Position>> RangeOf(const Json& json) {
  const Json* start = Member(json, "start");
  const Json* end = Member(json, "end");
  if (!start || !end) return std::nullopt;
  std::optional<Utf16Position> from = PositionOf(*start), to = PositionOf(*end);
  if (!from || !to) return std::nullopt;
  return std::pair{*from, *to};
}

}  // namespace tessel::lsp
