// One parse of an event file as a run pays for it: in a fresh process, whose
// real files are told of the input before it is read, as a run's are (so
// that a large one is read into large pages, where the system offers them),
// so that the figure holds the reader's work, what asking for large pages
// costs, and the faults of the fresh pages that the text and model take.
//
// Usage: tessel_parserun [-small-pages] EVENTFILE
// Prints the input's bytes, the parse's wall time and processor time in
// nanoseconds, and the page faults taken during it. On a shared machine the
// processor time is the steadier figure: it leaves out the time given to
// other programs, and it holds the kernel's handling of the faults.
// -small-pages leaves the memory as the system gives it, without large pages.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "EventFile.h"
#include "FileLayer.h"
#include "LargePages.h"

namespace {

long long Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long Faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

}  // namespace

int main(int argc, char** argv) {
  bool smallPages = argc == 3 && std::strcmp(argv[1], "-small-pages") == 0;
  if (argc != 2 && !smallPages) {
    std::fputs("usage: tessel_parserun [-small-pages] EVENTFILE\n", stderr);
    return 2;
  }
  std::string path = argv[argc - 1];
  std::unique_ptr<tessel::Reader> reader = tessel::PosixFileSystem().OpenRead(path);
  if (!reader) {
    std::fprintf(stderr, "tessel_parserun: cannot open %s\n", path.c_str());
    return 1;
  }
  tessel::EventFile file;
  long faults = Faults();
  long long start = Nanoseconds(CLOCK_MONOTONIC);
  long long startCpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
  std::optional<std::size_t> size = reader->SizeHint();
  if (!smallPages && size) tessel::PosixFileSystem().WillHold(*size);
  std::optional<tessel::Diagnostic> error = tessel::EventFile::Parse(*reader, file);
  long long cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - startCpu;
  long long elapsed = Nanoseconds(CLOCK_MONOTONIC) - start;
  faults = Faults() - faults;
  if (error) {
    std::fprintf(stderr, "tessel_parserun: %s does not parse: %s\n", path.c_str(),
                 tessel::Shown(*error).c_str());
    return 1;
  }
  std::printf("%zu %lld %lld %ld\n", file.Text().size(), elapsed, cpu, faults);
  return 0;
}
