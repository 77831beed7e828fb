/*
 * Converts between file URIs and paths. PathOf takes off the scheme, the host and any query or
 * fragment, then decodes the escapes in the rest; UriOf escapes each byte that Plain does not let
 * through. An absolute path without a NUL therefore survives the way there and back.
 */
#include "lsp/Uri.h"

namespace tessel::lsp {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters that a URI path holds as they are: the unreserved ones, "/"
// and the sub-delimiters that editors leave alone.
bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/' || c == '!' || c == '$' || c == '&' ||
         c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == ';' ||
         c == '=' || c == ':' || c == '@';
}

}  // namespace

std::optional<std::string> PathOf(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // An authority other than the local host names no file here.
  std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  uri.remove_prefix(slash);
  // Cut before decoding, so that an escaped "%3F" stays in the path as a question mark.
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Two digits must follow: in "/a%2" the percent sign is at 2 and 2 + 2 reaches the size, 4.
    if (i + 2 >= uri.size()) return std::nullopt;
    int high = HexValue(uri[i + 1]), low = HexValue(uri[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A NUL would end the path early wherever it is passed on as a C string.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string UriOf(std::string_view path) {
  std::string uri = "file://";
  for (char c : path) {
    if (Plain(c)) {
      uri += c;
    } else {
      // char may be signed; a byte such as 0xC3 would then be negative and index outside the
      // digits.
      auto byte = static_cast<unsigned char>(c);
      uri += '%';
      uri += "0123456789ABCDEF"[byte >> 4];
      uri += "0123456789ABCDEF"[byte & 15];
    }
  }
  return uri;
}

}  // namespace tessel::lsp
