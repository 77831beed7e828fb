// The processor time that this process has used, for tests that compare the
// times of two inputs: unlike the wall clock, it leaves out the time that a
// busy machine gives to other programs.
#pragma once

#include <time.h>

namespace tessel {

inline double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace tessel
