// The expander as it was before it worked from a list of pieces: it reads the
// template in place, classifying each "#" as it meets it and scanning forward
// to skip a loop. Kept unchanged so that the fuzzer can hold the real
// expander to it, byte for byte, fault for fault and line for line.
#pragma once

#include <optional>
#include <string_view>

#include "Template.h"

namespace tessel {
struct EventFile;
class Writer;
}  // namespace tessel

namespace tessel::fuzz::reference {

Template::Result Generate(const EventFile& file, std::string_view algName,
                          std::optional<std::string_view> viewName, std::string_view templateText,
                          Writer& out, Template::Fault* fault = nullptr,
                          Template::LineOrigins* origins = nullptr);

}  // namespace tessel::fuzz::reference
