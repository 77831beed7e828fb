// The scans of the probe file's units that the build made from the built-in
// templates (see ModelCheck.h), so that a run need not make them again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessel {

struct StoredProbeScan {
  std::uint64_t key;      // ProbeKey of the template and whether a view name was given
  std::string_view text;  // ProbeScanText of the same
};

// Generated at build time; empty in the program that generates it.
std::span<const StoredProbeScan> BuiltinProbeScans();

}  // namespace tessel
