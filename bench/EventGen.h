// Large, varied event files for the benchmarks, reproducible from a seed.
#pragma once

#include <cstdint>
#include <string>

namespace tessel::bench {

// An event file with the given number of events: a few IMPORT clauses, an
// ALGDATA section, comments, and events of every style, some with priorities,
// with 0 to 6 arguments in groups with modes and default, explicit and empty
// print procedures. The same seed always gives the same text.
std::string GenerateEventFile(int events, std::uint64_t seed);

}  // namespace tessel::bench
