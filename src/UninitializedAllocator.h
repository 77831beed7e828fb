// Room that a read fills at once, so that making it writes nothing first.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tessel {

// The standard allocator, except that the elements that a container adds
// without a value are left unset: resizing a vector of characters for a read
// then costs no pass over the room before the read writes it.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  UninitializedAllocator() = default;
  template <class U>
  explicit UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// Characters read into room made for them.
using ReadBytes = std::vector<char, UninitializedAllocator<char>>;

}  // namespace tessel
