// The run's memory in large pages, where the system offers them. A run on a
// large event file touches thousands of fresh small pages once each, and on
// a virtual machine each first touch costs a fault of microseconds; a large
// page costs one fault for 512 of them.
#pragma once

#include <optional>
#include <string>

namespace tessel {

// What the system says of its transparent large pages: the text of its
// setting, such as "always [madvise] never", and their size in bytes.
struct LargePageSetting {
  std::string enabled;
  std::string size;
};

// The system's setting, or nothing where it has none.
std::optional<LargePageSetting> SystemLargePageSetting();

// Whether memory that asks for large pages gets them, of a size that the run
// can afford to round its memory up to.
bool OffersLargePages(const LargePageSetting& setting);

// Where the setting offers large pages, grows the heap once into room that
// asks for them and keeps the run's large blocks in the heap; returns whether
// it did. Elsewhere it changes nothing. Called once at the start of the run.
bool UseLargePages(const std::optional<LargePageSetting>& setting);

}  // namespace tessel
