// The server's records in the protocol's JSON.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Diagnostic.h"
#include "lsp/Documents.h"

namespace tessel::lsp {

using Json = nlohmann::json;

// The protocol's error codes that the server answers with.
enum class ErrorCode : int {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  ServerNotInitialized = -32002,
  RequestFailed = -32803,
};

Json ToJson(Utf16Position position);
Json RangeJson(const LineMap& lines, const Range& range);

// A diagnostic of the document whose lines are given; related places in
// other files name those files by their path's URI.
Json DiagnosticJson(const Diagnostic& diagnostic, const LineMap& lines, const std::string& uri);

// The members of a message, each nothing where it is missing or of another
// kind: a client's message is never trusted to have the shape it should.
const Json* Member(const Json& json, std::string_view key);
std::optional<std::string> StringMember(const Json& json, std::string_view key);
std::optional<std::int64_t> IntegerMember(const Json& json, std::string_view key);
// {"line": L, "character": C}
std::optional<Utf16Position> PositionOf(const Json& json);
// {"start": POSITION, "end": POSITION}
std::optional<std::pair<Utf16Position, Utf16Position>> RangeOf(const Json& json);

}  // namespace tessel::lsp
