/*
 * Folds a long name's middle bytes into its key, then mixes it.
 */
#include "ShortKey.h"

namespace tessel {

std::uint64_t LongNameHash(ShortKey key, std::string_view name) {
  const char* p = name.data();
  std::uint64_t hash = key.back;
  auto step = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  };
  // At 17 bytes the loop is skipped and the last step reads bytes 1 to 8.
  for (std::size_t at = 8; at + 16 < name.size(); at += 8) step(Load8(p + at));
  step(Load8(p + name.size() - 16));
  key.back = hash;
  return key.Mixed();
}

}  // namespace tessel
