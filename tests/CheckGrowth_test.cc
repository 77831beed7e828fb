// The event-file check is linear in its input: doubling an input that a loop
// over its items for each item would make four times as slow makes the check
// at most about twice as slow. Times, not a limit on them: the least of a few
// runs of each size, compared with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The least time of a few checks of the file, in seconds.
double FastestCheck(const EventFile& file, const std::vector<UnitTemplate>& units) {
  double fastest = 1e9;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    std::vector<Warning> warnings = CheckModel(file, "Grow", std::nullopt, units);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, took.count());
  }
  return fastest;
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
  std::size_t items;  // in the smaller file; the larger has twice as many
  std::function<std::string(std::size_t)> file;
  UnitSet units = UnitSet::Default;
};

TEST(CheckGrowth, DoublingAnInputGrowsTheCheckLinearly) {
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
    EventFile once = Parsed(input.file(input.items));
    EventFile twice = Parsed(input.file(2 * input.items));
    const std::vector<UnitTemplate> units = UnitsOf(input.units);
    double single = FastestCheck(once, units);
    double doubled = FastestCheck(twice, units);
    EXPECT_LT(doubled, 3 * single + kSlack)
        << single << " s for " << input.items << ", " << doubled << " s for twice as many";
  }
}

}  // namespace
}  // namespace tessel
