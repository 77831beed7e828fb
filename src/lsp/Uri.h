// File URIs as the protocol names documents, and the paths they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::lsp {

// The path of a "file:" URI, its escapes decoded; nothing for another scheme
// or a malformed escape.
std::optional<std::string> PathOf(std::string_view uri);

// The "file:" URI of an absolute path, with every byte escaped that a URI
// path may not hold as it is.
std::string UriOf(std::string_view path);

}  // namespace tessel::lsp
