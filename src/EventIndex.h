// The events of a parsed event file by name, for the event-file check.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "EventFile.h"
#include "ShortKey.h"
#include "StoredLessons.h"

namespace tessel {

// Not a NameTable (NameTable.h): keyed by the events themselves, with bits
// of the hash in each slot. Over NameTable, the check of a generated file of
// 10,000 events took a tenth more instructions.
// The events' names, looked up without a copy of any. The check runs while
// the whole model is in memory, so the index is kept small: eight bytes a
// slot, at most half full, which spares most look-ups a second probe, and
// only a repeated name has more: the first event of each style. That is all
// that the checks ask of the events of one name, so that many events of one
// name cost no pass over them for each. A slot keeps bits of its name's
// hash, so that a probe that passes another name mostly tells it from the
// slot alone, not from the event's name.
class EventIndex {
 public:
  using Firsts = std::array<int, kStyles>;  // an event for each style, or -1

  explicit EventIndex(const EventFile& file) : file_(file), slots_(2 * file.events.size() + 16) {
    const std::vector<EventFile::Event>& events = file.events;
    hasEarlier_.assign(events.size(), 0);
    std::vector<std::pair<int, int>> later;  // an event and the first later one of its name
    for (std::size_t i = events.size(); i-- > 0;) {
      std::string_view name = file.View(events[i].name);
      std::uint64_t hash = NameHash(name);
      Entry& slot = slots_[Probe(name, hash)];
      if (slot.event >= 0) {
        hasEarlier_[static_cast<std::size_t>(slot.event)] = 1;
        later.emplace_back(static_cast<int>(i), slot.event);
      }
      slot = {static_cast<int>(i), Tag(hash)};
    }
    Repeated(later);
  }

  // Whether an earlier event has the same name: rare, and known without a look-up.
  bool HasEarlier(std::size_t event) const { return hasEarlier_[event] != 0; }

  // The first event of each style that has the name.
  Firsts FirstOfEachStyle(std::string_view name) const {
    Firsts firsts;
    firsts.fill(-1);
    int first = slots_[Probe(name, NameHash(name))].event;
    if (first < 0) return firsts;
    auto at = std::lower_bound(repeated_.begin(), repeated_.end(), first,
                               [](const auto& entry, int event) { return entry.first < event; });
    if (at != repeated_.end() && at->first == first) return at->second;
    firsts[static_cast<std::size_t>(file_.events[static_cast<std::size_t>(first)].style)] = first;
    return firsts;
  }

 private:
  // The firsts of each repeated name, from the pairs of an event and the
  // next of its name, which come last to first.
  void Repeated(std::vector<std::pair<int, int>>& later) {
    std::reverse(later.begin(), later.end());
    auto next = [&later](int event) {
      auto at = std::lower_bound(later.begin(), later.end(), std::pair{event, -1});
      return at != later.end() && at->first == event ? at->second : -1;
    };
    for (const std::pair<int, int>& pair : later) {
      int head = pair.first;
      if (hasEarlier_[static_cast<std::size_t>(head)]) continue;
      Firsts& firsts = repeated_.emplace_back(head, Firsts{}).second;
      firsts.fill(-1);
      for (int j = head; j >= 0; j = next(j)) {
        int& first =
            firsts[static_cast<std::size_t>(file_.events[static_cast<std::size_t>(j)].style)];
        if (first < 0) first = j;
      }
    }
  }

  struct Entry {
    int event = -1;  // none in an empty slot
    std::uint32_t tag = 0;
  };

  // Bits of the hash below those that choose the slot.
  static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 16); }

  // The slot of the name, or the empty one where it would go. Where the hash
  // falls in the slots, which are no power of two in number: the top bits of
  // its product with that number.
  std::size_t Probe(std::string_view name, std::uint64_t hash) const {
    std::size_t at = (hash >> 32) * slots_.size() >> 32;
    for (std::uint32_t tag = Tag(hash); slots_[at].event >= 0;) {
      const Entry& slot = slots_[at];
      if (slot.tag == tag &&
          file_.View(file_.events[static_cast<std::size_t>(slot.event)].name) == name) {
        break;
      }
      at = at + 1 == slots_.size() ? 0 : at + 1;
    }
    return at;
  }

  const EventFile& file_;
  std::vector<Entry> slots_;
  std::vector<std::pair<int, Firsts>> repeated_;  // by the first event of the name
  std::vector<std::uint8_t> hasEarlier_;          // bytes, quicker to read than bits
};

}  // namespace tessel
