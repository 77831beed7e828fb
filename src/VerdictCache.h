// Verdicts on spellings that repeat, for the event-file check.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tessel {

// Not a NameTable (NameTable.h): the key in each slot, hashed from its few
// words. With the arguments' verdicts in a NameTable, the check of a
// generated file of 10,000 events took two fifths more instructions.
// Verdicts by spelling, for names that repeat, such as those of arguments
// and the types and print procedures of declaration groups: open
// addressing, at most an eighth full, since a vocabulary is small and a
// look-up that mostly finds its spelling in the first slot it tries runs
// without a branch the processor fails to foresee. Only names that their
// keys hold whole are kept, so that equal keys are the same spelling.
template <typename Key, typename Verdict>
class VerdictCache {
 public:
  // The verdict on the spelling of key, made by judge unless a slot has it.
  template <typename Judge>
  Verdict Of(const Key& key, Judge judge) {
    if (!key.Whole()) return judge();
    if (!slots_.empty()) {
      for (std::size_t at = key.Hash(bits_);; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (!slot.used) break;
        if (slot.key == key) return slot.verdict;
      }
    }
    Verdict verdict = judge();
    Add({key, verdict, true});
    return verdict;
  }

 private:
  struct Slot {
    Key key{};
    Verdict verdict{};
    bool used = false;
  };

  void Add(const Slot& slot) {
    if (8 * (size_ + 1) > slots_.size()) Grow();
    Place(slot);
    ++size_;
  }

  void Place(const Slot& slot) {
    std::size_t at = slot.key.Hash(bits_);
    while (slots_[at].used) at = (at + 1) & mask_;
    slots_[at] = slot;
  }

  void Grow() {
    bits_ = slots_.empty() ? 6 : bits_ + 1;
    mask_ = (std::size_t{1} << bits_) - 1;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(mask_ + 1));
    for (const Slot& slot : old) {
      if (slot.used) Place(slot);
    }
  }

  int bits_ = 0;  // of the slots' number
  std::size_t mask_ = 0;
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace tessel
