// Large, varied event files for the benchmarks, reproducible from a seed.
#pragma once

#include <cstdint>
#include <string>

namespace tessel::bench {

enum class EventShape : std::uint8_t {
  // Events of every style, some with priorities and comments, with 0 to 6
  // arguments in groups with modes and default, explicit and empty print
  // procedures: about 75 bytes an event.
  Varied,
  // Events with 1 to 3 arguments in groups of one or two, each of a type
  // with a default print procedure, and no comments or priorities: about 53
  // bytes an event, so that the model weighs more against the text.
  Short,
};

// An event file with the given number of events of the shape, after a few
// IMPORT clauses and an ALGDATA section. The same seed always gives the same
// text.
std::string GenerateEventFile(int events, std::uint64_t seed,
                              EventShape shape = EventShape::Varied);

}  // namespace tessel::bench
