// The event-file check is linear in its input: making four times as large an
// input that a loop over its items for each item would make sixteen times as
// slow makes the check about four times as slow, and the bound is eight, far
// from both. Processor times, not a limit on them: the least of a few runs
// of each size, taken in turn so that a busy machine slows both alike,
// compared with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CpuSeconds.h"
#include "EventFile.h"
#include "FileLayer.h"
#include "ModelCheck.h"
#include "TemplateBundle.h"
#include "WorkList.h"

namespace tessel {
namespace {

std::vector<UnitTemplate> UnitsOf(UnitSet set) {
  std::vector<UnitTemplate> units;
  for (const WorkListEntry& entry : WorkListOf(set)) {
    units.push_back({entry.OutputName("Grow"), *TemplateBundle::Get().LookUp(entry.templateName),
                     entry.templateName});
  }
  return units;
}

double SecondsOfCheck(const EventFile& file, const std::vector<UnitTemplate>& units) {
  double start = CpuSeconds();
  std::vector<Diagnostic> warnings = CheckModel(file, "Grow", std::nullopt, units);
  return CpuSeconds() - start;
}

EventFile Parsed(std::string text) {
  EventFile file;
  EXPECT_EQ(EventFile::Parse(*MemoryReader(std::move(text)), file), std::nullopt);
  return file;
}

// Letters for the digits of i, padded to width with 'a'.
std::string Spelled(std::size_t i, std::size_t width) {
  std::string spelled(width, 'a');
  for (std::size_t at = width; i > 0 && at-- > 0; i /= 10) spelled[at] = "abcdefghij"[i % 10];
  return spelled;
}

struct Growing {
  std::string name;
  std::size_t items;  // half of them in the smaller file, twice as many in the larger
  std::function<std::string(std::size_t)> file;
  UnitSet units = UnitSet::Default;
};

TEST(CheckGrowth, AFourTimesLargerInputTakesAboutFourTimesAsLong) {
  const Growing inputs[] = {
      // Every name has the same size and the same first and last eight bytes.
      {"events whose names differ only inside", 16000,
       [](std::size_t n) {
         std::string text;
         for (std::size_t i = 0; i < n; ++i)
           text += "OUTPUT Abcdefgh" + Spelled(i, 24) + "Zyxwvuts;\n";
         return text;
       }},
      {"one IMPORT of many names", 8000,
       [](std::size_t n) {
         std::string text = "IMPORT I0";
         for (std::size_t i = 1; i < n; ++i) text += ", I" + std::to_string(i);
         return text + ";\nOUTPUT E (x: I1.T [I1.Fmt]);\n";
       }},
      {"one event of many arguments", 16000,
       [](std::size_t n) {
         std::string text = "OUTPUT E (a0";
         for (std::size_t i = 1; i < n; ++i) text += ", a" + std::to_string(i);
         return text + ": INTEGER);\n";
       }},
      // No unit of the set declares names of feedback events, so that none of
      // these clashes with an earlier one.
      {"events of one name", 8000,
       [](std::size_t n) {
         std::string text;
         for (std::size_t i = 0; i < n; ++i) text += "FEEDBACK Same;\n";
         return text;
       },
       UnitSet::Lineo},
  };
  // Room for the timer's grain and a busy machine's noise.
  constexpr double kSlack = 0.005;
  for (const Growing& input : inputs) {
    SCOPED_TRACE(input.name);
    EventFile small = Parsed(input.file(input.items / 2));
    EventFile large = Parsed(input.file(2 * input.items));
    const std::vector<UnitTemplate> units = UnitsOf(input.units);
    double fastestSmall = 1e9, fastestLarge = 1e9;
    for (int run = 0; run < 5; ++run) {
      fastestSmall = std::min(fastestSmall, SecondsOfCheck(small, units));
      fastestLarge = std::min(fastestLarge, SecondsOfCheck(large, units));
    }
    EXPECT_LT(fastestLarge, 8 * fastestSmall + kSlack)
        << fastestSmall << " s for " << input.items / 2 << ", " << fastestLarge
        << " s for four times as many";
  }
}

}  // namespace
}  // namespace tessel
