// The temporary files that the program has made and not yet renamed or
// removed. An interruption or termination removes them before the program
// ends, so that a stopped run leaves nothing behind but what it had finished.
#pragma once

#include <signal.h>

#include <string>

namespace tessel {

// From now until Forget(path), path is removed on SIGINT, SIGTERM or SIGHUP.
void RemoveOnSignal(const std::string& path);
void Forget(const std::string& path);

// While one lives, those signals wait: a file made and then handed to
// RemoveOnSignal under it is never left behind by a signal that came between.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace tessel
