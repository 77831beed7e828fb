// What a checker of --verify finds wrong in a generated unit, as a record:
// the driver reports it at its line without reading any text back.
#pragma once

#include <ostream>
#include <string>

namespace tessel {

struct UnitFault {
  int line = 0;      // from 1
  std::string text;  // "expected ';', found 'END'"
  // The line is one of the interface that a module was checked with.
  bool inInterface = false;

  bool operator==(const UnitFault&) const = default;
};

// "line N: TEXT", as tests and the fuzzers show a fault; "the interface: "
// before it for a fault in the interface.
inline std::string Shown(const UnitFault& fault) {
  return (fault.inInterface ? "the interface: line " : "line ") + std::to_string(fault.line) +
         ": " + fault.text;
}

inline std::ostream& operator<<(std::ostream& os, const UnitFault& fault) {
  return os << Shown(fault);
}

}  // namespace tessel
