#include "Quoting.h"

#include <cstddef>

namespace tessel {
namespace {

unsigned Byte(std::string_view text, std::size_t at) {
  return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

bool IsContinuation(unsigned byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The size of the well-formed UTF-8 character of more than one byte that
// starts at at, or 0. The second byte's range depends on the first, which
// rules out overlong forms, surrogates and code points past U+10FFFF.
std::size_t CharacterSize(std::string_view text, std::size_t at) {
  unsigned lead = Byte(text, at), second = Byte(text, at + 1);
  std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (size == 0 || second < low || second > high) return 0;
  for (std::size_t k = 2; k < size; ++k) {
    if (!IsContinuation(Byte(text, at + k))) return 0;
  }
  return size;
}

void AppendEscaped(std::string& out, unsigned byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  switch (byte) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
  }
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

std::string ShownForMessage(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    unsigned byte = Byte(text, at);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += text[at++];
      continue;
    }
    std::size_t size = byte >= 0x80 ? CharacterSize(text, at) : 0;
    // U+0080 to U+009F: C2 80 to C2 9F.
    bool c1 = size == 2 && byte == 0xC2 && Byte(text, at + 1) <= 0x9F;
    if (size == 0 || c1) {
      AppendEscaped(shown, byte);
      ++at;
      continue;
    }
    shown.append(text.substr(at, size));
    at += size;
  }
  return shown;
}

std::string QuotedForMessage(std::string_view text) {
  std::string quoted = "\"";
  quoted += ShownForMessage(text);
  quoted += '"';
  return quoted;
}

}  // namespace tessel
