#include "LargePages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// mallinfo2 came with version 2.33 of the C library.
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
#define TESSEL_LARGE_PAGES 1
#endif

namespace tessel {

namespace {

// The large page of x86-64, and of 64-bit ARM over small pages of 4 KiB.
// Where the system's are larger, the room below, at this alignment, holds
// none of them, and the run's memory stays in small pages.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The room in large pages: enough for the text and model of a file of about
// 10,000 events, and little enough that the parts of large pages that a
// larger run leaves untouched keep its memory within bounds.
constexpr std::size_t kRoom = std::size_t{4} << 20;

// What the heap keeps in small pages below the room, beyond the block that
// grows it: the next small blocks, and the headers that the C library writes
// after a block.
constexpr std::size_t kBelowRoom = std::size_t{64} << 10;

std::uintptr_t Break() {
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

}  // namespace

std::optional<std::string> SystemLargePageSetting() {
  int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[256];  // the setting is one short line
  ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(got));
}

bool OffersLargePages(std::string_view setting) {
  return setting.find("[always]") != std::string_view::npos ||
         setting.find("[madvise]") != std::string_view::npos;
}

bool UseLargePages(std::optional<std::string_view> setting) {
#if defined(TESSEL_LARGE_PAGES)
  if (!setting || !OffersLargePages(*setting)) return false;
  // The block whose allocation grows the heap is larger than all the memory
  // that the heap has free, so that none of it can serve the block, which
  // then takes the start of the growth, below the room.
  std::size_t growing = mallinfo2().fordblks + kBelowRoom;
  std::size_t below = growing + kBelowRoom;
  // The break is moved on so that the growth starts that far below a large
  // page's boundary: the C library takes the addresses skipped for another
  // user's, and never touches them.
  std::uintptr_t from = (Break() + below + kLargePage - 1) & ~(kLargePage - 1);
  if (sbrk(static_cast<std::intptr_t>(from - below - Break())) == reinterpret_cast<void*>(-1)) {
    return false;
  }
  // Large blocks come from the heap rather than from mappings of their own,
  // and the heap is never given back: grown again, it would lose the large
  // pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_TOP_PAD, static_cast<int>(from + kRoom - Break()));
  void* volatile block = malloc(growing);
  free(block);
  mallopt(M_TOP_PAD, 128 << 10);  // the C library's own
  std::uintptr_t to = std::min(Break() & ~(kLargePage - 1), from + kRoom);
  return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
#else
  (void)setting;
  return false;
#endif
}

}  // namespace tessel
