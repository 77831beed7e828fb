#include "NameTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {
namespace {

// Names of every size, many of more than 16 bytes that differ only between
// their first and last eight, where the table's hash must still tell them
// apart.
std::vector<std::string> ManyNames(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name =
        i % 2 ? "n" + std::to_string(i) : "FirstEight" + std::to_string(i) + "LastEight";
    names.push_back(name);
  }
  return names;
}

TEST(NameTable, FindsWhatWasAddedThroughGrowthAndClearing) {
  std::vector<std::string> names = ManyNames(1000);
  NameTable<std::uint32_t> table;
  EXPECT_EQ(table.Find("n1"), nullptr);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::uint32_t& value = table[names[i]];
    EXPECT_EQ(value, 0u) << names[i];
    value = static_cast<std::uint32_t>(i + 1);
  }
  EXPECT_EQ(table[names[7]], 8u);  // an old name keeps its value
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::uint32_t* value = table.Find(names[i]);
    ASSERT_NE(value, nullptr) << names[i];
    EXPECT_EQ(*value, i + 1) << names[i];
  }
  EXPECT_EQ(table.Find("n2"), nullptr);
  EXPECT_EQ(table.Find(""), nullptr);
  table.Clear();
  EXPECT_EQ(table.Find(names[0]), nullptr);
  table.Reserve(3);
  table[""] = 5;
  EXPECT_EQ(*table.Find(""), 5u);
  EXPECT_EQ(table.Find(names[0]), nullptr);
}

struct Item {
  std::string_view name;
};

struct NameOfItem {
  std::string_view operator()(const Item& item) const { return item.name; }
};
using ItemIndex = NameIndex<Item, NameOfItem>;

// Few items are looked through, many are put in a table: the first of each
// name either way.
TEST(NameIndex, TheFirstItemOfEachName) {
  for (std::size_t count : {3u, 16u, 17u, 200u}) {
    std::vector<std::string> names = ManyNames(count);
    std::vector<Item> items;
    for (const std::string& name : names) items.push_back({name});
    for (const std::string& name : names) items.push_back({name});  // each name twice
    ItemIndex index;
    index.Reset(items);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(index.First(names[i]), i) << count;
    EXPECT_EQ(index.First("absent"), ItemIndex::kNone) << count;
    index.Reset(std::span<const Item>(items).subspan(count));
    EXPECT_EQ(index.First(names[0]), 0u) << count;
  }
}

}  // namespace
}  // namespace tessel
