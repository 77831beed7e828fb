#include "TemporaryFiles.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace tessel {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The pending files, a list that the handler may walk at any instruction of
// the program: a node is complete before a single store of a pointer links it
// in, and a single store unlinks it before it is freed. The program has one
// thread and the handler never returns, so what it walks is always whole;
// this costs no system call, where blocking the signals would cost two for
// every change.
struct Node {
  std::string path;
  std::atomic<Node*> next;
};
std::atomic<Node*> head{nullptr};
static_assert(std::atomic<Node*>::is_always_lock_free);

// unlink and raise are safe in a handler. The signal is raised again with
// its default action, so that the parent sees how the program ended.
extern "C" void RemoveAndEnd(int signal) {
  for (Node* node = head.load(); node; node = node->next.load()) ::unlink(node->path.c_str());
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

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
  InstallOnce();
  head.store(new Node{path, head.load()});
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void Forget(const std::string& path) {
  for (std::atomic<Node*>* link = &head; Node* node = link->load(); link = &node->next) {
    if (node->path == path) {
      link->store(node->next.load());
      delete node;
      return;
    }
  }
}

}  // namespace tessel
