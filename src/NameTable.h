// Tables of names for the event-file check, which looks up many names of a
// model that is all in memory: no copy of a name, and few allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ShortKey.h"

namespace tessel {

// Values by name, keyed by views of names that outlive the table, such as
// those of the lessons or of the event file. A list in the order the
// names came, and slots that index it, at most half full: two allocations
// however many names, where a map node-based would make one for each.
template <typename Value>
class NameTable {
 public:
  // No names, and the room they took kept.
  void Clear() {
    entries_.clear();
    slots_.clear();
    bits_ = 0;
  }

  // Room for that many names, so that adding them moves nothing.
  void Reserve(std::size_t names) {
    entries_.reserve(names);
    while (std::size_t{1} << bits_ < 2 * names + 2 || bits_ < 6) ++bits_;
    slots_.assign(std::size_t{1} << bits_, 0);
  }

  // The name's value: a new Value{} when the name is new.
  Value& operator[](std::string_view name) {
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    std::uint32_t& slot = slots_[At(name)];
    if (slot == 0) {
      entries_.emplace_back(name, Value{});
      slot = static_cast<std::uint32_t>(entries_.size());
    }
    return entries_[slot - 1].second;
  }

  const Value* Find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    std::uint32_t slot = slots_[At(name)];
    return slot == 0 ? nullptr : &entries_[slot - 1].second;
  }

 private:
  // The slot that numbers the name's entry (from 1), or the empty one where it would go.
  std::size_t At(std::string_view name) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = NameHash(name) >> (64 - bits_);; at = (at + 1) & mask) {
      std::uint32_t slot = slots_[at];
      if (slot == 0 || entries_[slot - 1].first == name) return at;
    }
  }

  void Grow() {
    bits_ = slots_.empty() ? 6 : bits_ + 1;
    slots_.assign(std::size_t{1} << bits_, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      slots_[At(entries_[i].first)] = static_cast<std::uint32_t>(i + 1);
  }

  int bits_ = 0;  // of the slots' number
  std::vector<std::pair<std::string_view, Value>> entries_;
  std::vector<std::uint32_t> slots_;
};

// The first of a list of items by name, such as an event's arguments or the
// file's imports: a loop over the items where they are few, as in most
// files, and a table where they are many, so that looking up each of many
// items costs no loop over all of them. nameOf gives an item's name.
template <typename Item, typename NameOf>
class NameIndex {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  explicit NameIndex(NameOf nameOf = {}) : nameOf_(nameOf) {}

  void Reset(std::span<const Item> items) {
    items_ = items;
    if (items.size() <= kLooped) return;
    table_.Clear();
    table_.Reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::uint32_t& first = table_[nameOf_(items[i])];
      if (!first) first = static_cast<std::uint32_t>(i + 1);
    }
  }

  // The first item with the name, or kNone.
  std::size_t First(std::string_view name) const {
    if (items_.size() > kLooped) {
      const std::uint32_t* first = table_.Find(name);
      return first ? *first - 1 : kNone;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (nameOf_(items_[i]) == name) return i;
    }
    return kNone;
  }

 private:
  static constexpr std::size_t kLooped = 16;

  NameOf nameOf_;
  std::span<const Item> items_;
  NameTable<std::uint32_t> table_;  // the number (from 1) of each name's first item
};

}  // namespace tessel
