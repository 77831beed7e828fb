#include "LargePages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessel {

namespace {

// The largest page that the run rounds its memory up to.
constexpr std::size_t kMaxPage = std::size_t{2} << 20;

// The heap that a run on a small file uses stays below this, in small pages:
// a large page's first touch clears the whole page, which costs such a run
// more than the few small faults that it saves.
constexpr std::size_t kSmallRun = std::size_t{512} << 10;

// The room in large pages above that: enough for the text and model of a
// file of about 10,000 events, and little enough that the parts of large
// pages that a larger run leaves untouched keep its memory within bounds.
constexpr std::size_t kRoom = std::size_t{4} << 20;

// A setting is one short line, which one read brings.
std::optional<std::string> ReadSetting(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[256];
  ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(got));
}

std::optional<std::size_t> PageSize(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::size_t size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return size;
}

std::uintptr_t RoundUp(std::uintptr_t address, std::size_t page) {
  return (address + page - 1) & ~(page - 1);
}

std::uintptr_t Break() {
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

}  // namespace

std::optional<LargePageSetting> SystemLargePageSetting() {
  std::optional<std::string> enabled = ReadSetting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::optional<std::string> size =
      ReadSetting("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
  if (!enabled || !size) return std::nullopt;
  return LargePageSetting{std::move(*enabled), std::move(*size)};
}

bool OffersLargePages(const LargePageSetting& setting) {
  bool asked = setting.enabled.find("[always]") != std::string::npos ||
               setting.enabled.find("[madvise]") != std::string::npos;
  std::optional<std::size_t> size = PageSize(setting.size);
  return asked && size && *size > 4096 && *size <= kMaxPage && std::has_single_bit(*size);
}

bool UseLargePages(const std::optional<LargePageSetting>& setting) {
#if defined(__GLIBC__)
  if (!setting || !OffersLargePages(*setting)) return false;
  std::size_t page = *PageSize(setting->size);
  // The break is moved on so that the small run's part of the heap ends at a
  // large page's boundary: the C library takes the addresses skipped for
  // another user's, and never touches them.
  std::uintptr_t from = RoundUp(Break() + kSmallRun, page);
  if (sbrk(static_cast<std::intptr_t>(from - kSmallRun - Break())) == reinterpret_cast<void*>(-1)) {
    return false;
  }
  // Large blocks come from the heap rather than from mappings of their own,
  // and the heap is never given back: grown again, it would lose the large
  // pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, -1);
  // One growth of the heap over the whole room; the block that causes it is
  // no larger than the small run's part, so that the room stays untouched
  // until it is asked for large pages.
  mallopt(M_TOP_PAD, static_cast<int>(from + kRoom - Break()));
  void* volatile first = malloc(kSmallRun / 2);
  free(first);
  mallopt(M_TOP_PAD, 128 << 10);  // the C library's own
  std::uintptr_t to = std::min(Break() & ~(page - 1), from + kRoom);
  return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
#else
  (void)setting;
  return false;
#endif
}

}  // namespace tessel
