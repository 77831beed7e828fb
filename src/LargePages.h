// The run's memory in large pages, where the system offers them. A run on a
// large event file touches thousands of fresh small pages once each, and on
// a virtual machine each first touch costs a fault of microseconds; a large
// page costs one fault for 512 of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// The input from which size on large pages save a run more than they cost it:
// asking for them takes tens of microseconds, and a large page's first touch
// clears all of it, where a run on a smaller file would touch a few small
// pages of it.
inline constexpr std::size_t kLargeInput = std::size_t{16} << 10;

// The system's setting of its transparent large pages, such as "always
// [madvise] never", or nothing where it has none.
std::optional<std::string> SystemLargePageSetting();

// Whether memory that asks for large pages gets them under the setting.
bool OffersLargePages(std::string_view setting);

// Where the setting offers large pages, grows the heap once into room that
// asks for them, and keeps large blocks in the heap from then on; returns
// whether it did. Elsewhere it changes nothing. Called once, before the
// input is read.
bool UseLargePages(std::optional<std::string_view> setting);

}  // namespace tessel
