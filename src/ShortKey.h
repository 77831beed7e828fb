// A short name as a few words, so that names are compared and hashed without
// a loop or a call: the reader tells keywords by it, the event-file check
// finds repeated spellings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessel {

inline std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

inline std::uint32_t Load4(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// The first and last eight bytes of a name, with its size: the whole of a
// name of up to 16 bytes, which most are, so that such names are compared
// and hashed without a loop or a call. The two overlap in a shorter name;
// one of fewer than eight bytes is taken as its first and last four, one of
// fewer than four byte by byte.
struct ShortKey {
  std::uint64_t front = 0, back = 0;
  std::size_t size = 0;

  ShortKey() = default;
  explicit ShortKey(std::string_view name) : size(name.size()) {
    const char* p = name.data();
    if (size >= 8) {
      front = Load8(p);
      back = Load8(p + size - 8);
    } else if (size >= 4) {
      front = Load4(p) | std::uint64_t{Load4(p + size - 4)} << 32;
    } else if (size > 0) {
      auto byte = [p](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(p[at])}; };
      front = byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
    }
  }
  // Without a branch for each word, as most compares find the same name.
  bool operator==(const ShortKey& other) const {
    return ((front ^ other.front) | (back ^ other.back) | (size ^ other.size)) == 0;
  }
  // Whether equal keys mean equal names.
  bool Whole() const { return size <= 16; }
  // The top bits of a table's worth: those of a product depend on every bit
  // of the factors.
  std::size_t Hash(int bits) const { return static_cast<std::size_t>(Mixed() >> (64 - bits)); }
  std::uint64_t Mixed() const { return (front ^ back * 3 ^ size) * 0x9E3779B97F4A7C15u; }
};

// The hash of a name of more than 16 bytes: that of its key, with the bytes
// between its first and last eight folded in a word at a time, the last
// word overlapping the one before. Each step is a bijection of the hash so
// far, so that names that differ in one word of the loop never hash alike.
std::uint64_t LongNameHash(ShortKey key, std::string_view name);

// The hash of a whole name, for a table of names of any size, so that names
// that differ only between their first and last eight bytes still hash apart
// and a table of many such names is not one long run of probes.
inline std::uint64_t NameHash(std::string_view name) {
  ShortKey key(name);
  return key.Whole() ? key.Mixed() : LongNameHash(key, name);
}

}  // namespace tessel
