#include "VerdictCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ShortKey.h"

namespace tessel {
namespace {

// Each spelling that its key holds whole is judged once, through the cache's
// growth; a longer one, whose key may be another's, each time.
TEST(VerdictCache, JudgesEachWholeSpellingOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 500; ++i) names.push_back("n" + std::to_string(i));
  names.push_back("SixteenBytesLong");
  names.push_back("SeventeenBytesLong");
  VerdictCache<ShortKey, std::uint8_t> cache;
  std::vector<int> judged(names.size());
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto judge = [&] {
        ++judged[i];
        return static_cast<std::uint8_t>(i * 7);
      };
      EXPECT_EQ(cache.Of(ShortKey(names[i]), judge), static_cast<std::uint8_t>(i * 7)) << names[i];
    }
  }
  for (std::size_t i = 0; i + 1 < names.size(); ++i) EXPECT_EQ(judged[i], 1) << names[i];
  EXPECT_EQ(judged.back(), 3);
}

}  // namespace
}  // namespace tessel
