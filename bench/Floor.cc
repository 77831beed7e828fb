// The floor for a process that writes given files: it creates each file in the
// current directory and writes its byte count from memory, in writes as large
// as tessel's, with nothing to compute. compare.sh times it beside tessel and cp.
//
// Usage: tessel_floor NAME SIZE [NAME SIZE ...]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Template.h"

namespace {

constexpr std::size_t kWrite = tessel::Template::kMaxWrite;

int Fail(const char* what, const char* name) {
  std::fprintf(stderr, "tessel_floor: %s %s: %s\n", what, name, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: tessel_floor NAME SIZE [NAME SIZE ...]\n");
    return 2;
  }
  std::vector<char> bytes(kWrite, 'x');
  for (int i = 1; i < argc; i += 2) {
    const char* name = argv[i];
    std::size_t left = std::strtoull(argv[i + 1], nullptr, 10);
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail("cannot create", name);
    while (left > 0) {
      std::size_t n = left < kWrite ? left : kWrite;
      ssize_t written = ::write(fd, bytes.data(), n);
      if (written < 0) {
        if (errno == EINTR) continue;
        return Fail("cannot write", name);
      }
      left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) return Fail("cannot close", name);
  }
  return 0;
}
