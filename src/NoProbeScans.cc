// The program that makes the stored scans has none to start from.
#include "ProbeScans.h"

namespace tessel {

std::span<const StoredProbeScan> BuiltinProbeScans() {
  return {};
}

}  // namespace tessel
