#include "ModelNames.h"

#include <cctype>
#include <cstdint>

#include "Modula3Tokens.h"
#include "ShortKey.h"

namespace tessel {

using m3::IsIdentifierChar;
using m3::IsLetter;

namespace {

// Eight characters at a time, since most of the check's time went to
// looking at names: the high bit of each byte of the result is set where
// that byte of word lies in [lo, hi]. Every byte must be below 0x80, so that
// no sum carries into the next byte.
constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = 0x80 * kOnes;

std::uint64_t InRange(std::uint64_t word, unsigned lo, unsigned hi) {
  return (word + kOnes * (0x80 - lo)) & ~(word + kOnes * (0x7F - hi)) & kHighBits;
}

// The bytes of word that are no identifier's (see m3::IsIdentifierChar), as
// the high bit of each; adds to small the small letters. Without a branch,
// so that the words of a name are looked at with none.
std::uint64_t NonIdentifierBytes(std::uint64_t word, std::uint64_t& small) {
  // Bit 5 set, a capital is its small letter; the small ones have it already,
  // and shifted by two it is the high bit of its byte. A byte of 0x80 or more
  // is no identifier's whatever the sums make of the others.
  std::uint64_t letters = InRange(word | 0x20 * kOnes, 'a', 'z');
  small |= letters & word << 2;
  std::uint64_t others = InRange(word, '0', '9') | InRange(word, '_', '_');
  return (~(letters | others) | word) & kHighBits;
}

}  // namespace

// The name's key holds its first and last words, which overlap where the
// size is no multiple of eight; a name of fewer than four bytes has zeros
// in its key's word, which are filled with its first byte.
bool IsPlainName(std::string_view name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  ShortKey key(name);
  std::uint64_t small = 0, bad;
  if (key.size < 8) {
    std::uint64_t word = key.front;
    if (key.size < 4)
      word |= static_cast<unsigned char>(name[0]) * kOnes & ~std::uint64_t{0xFFFFFF};
    bad = NonIdentifierBytes(word, small);
  } else {
    bad = NonIdentifierBytes(key.front, small) | NonIdentifierBytes(key.back, small);
    for (std::size_t at = 8; at + 8 < key.size; at += 8)
      bad |= NonIdentifierBytes(Load8(name.data() + at), small);
  }
  return bad == 0 && small != 0;
}

std::string Suggestion(std::string_view name, std::string_view lead) {
  std::string better;
  bool capital = false;
  for (char c : name) {
    if (!IsIdentifierChar(c)) {
      capital = true;
      continue;
    }
    better +=
        capital && IsLetter(c) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    capital = false;
  }
  if (better.empty() || !IsLetter(better[0])) better.insert(0, lead);
  return better;
}

std::string Recased(std::string_view word, bool capitalFirst) {
  std::string better;
  for (char c : word) better += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (capitalFirst)
    better[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(better[0])));
  return better;
}

std::string_view Qualifier(std::string_view name) {
  return name.substr(0, name.find('.'));
}

bool IsDesignator(std::string_view name, std::size_t maxParts) {
  std::size_t parts = 1;
  std::size_t start = 0;
  bool upperOnly = true;  // only such a part can be a reserved word
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '.') {
      if (i == start || (upperOnly && m3::IsKeyword(name.substr(start, i - start)))) return false;
      if (i < name.size() && ++parts > maxParts) return false;
      start = i + 1;
      upperOnly = true;
      continue;
    }
    char c = name[i];
    if (i == start ? !IsLetter(c) : !IsIdentifierChar(c)) return false;
    upperOnly = upperOnly && c >= 'A' && c <= 'Z';
  }
  return true;
}

}  // namespace tessel
