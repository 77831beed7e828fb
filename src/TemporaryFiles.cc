#include "TemporaryFiles.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tessel {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Changed only while the signals are blocked, so that the handler never sees
// it half changed.
std::vector<std::string>& Pending() {
  static std::vector<std::string> pending;
  return pending;
}

// unlink and raise are safe in a handler; the strings are not changed while
// it runs. The signal is raised again with its default action, so that the
// parent sees how the program ended.
extern "C" void RemoveAndEnd(int signal) {
  for (const std::string& path : Pending()) ::unlink(path.c_str());
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Blocks the signals for its lifetime.
class Blocked {
 public:
  Blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~Blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;

 private:
  sigset_t old_;
};

// A signal that the program's caller ignores stays ignored.
void InstallOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : kSignals) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void RemoveOnSignal(const std::string& path) {
  Blocked blocked;
  InstallOnce();
  Pending().push_back(path);
}

void Forget(const std::string& path) {
  Blocked blocked;
  std::vector<std::string>& pending = Pending();
  auto it = std::find(pending.begin(), pending.end(), path);
  if (it != pending.end()) pending.erase(it);
}

}  // namespace tessel
