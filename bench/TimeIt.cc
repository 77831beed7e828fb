// Runs one command in a directory and prints its wall time in nanoseconds:
// from just before the process is spawned to just after it has been reaped.
// Timing here rather than in the shell keeps the shell's own forks out of
// the figure.
//
// Usage: tessel_timeit [-rss] DIR COMMAND [ARG...]
// The command's standard output is discarded; its standard error is kept.
// With -rss, the command's peak resident set in KiB follows the time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

long long Nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int Fail(const char* what, int error) {
  std::fprintf(stderr, "tessel_timeit: %s: %s\n", what, std::strerror(error));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool rss = argc > 1 && std::strcmp(argv[1], "-rss") == 0;
  if (rss) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fputs("usage: tessel_timeit [-rss] DIR COMMAND [ARG...]\n", stderr);
    return 2;
  }
  if (chdir(argv[1]) != 0) return Fail(argv[1], errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  long long start = Nanoseconds();
  pid_t child = 0;
  int error = posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ);
  if (error != 0) return Fail(argv[2], error);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return Fail("wait4", errno);
  long long elapsed = Nanoseconds() - start;

  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "tessel_timeit: %s did not succeed\n", argv[2]);
    return 1;
  }
  if (rss) {
    std::printf("%lld %ld\n", elapsed, usage.ru_maxrss);
  } else {
    std::printf("%lld\n", elapsed);
  }
  return 0;
}
