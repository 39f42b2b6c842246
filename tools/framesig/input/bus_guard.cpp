#include "input/bus_guard.h"

#include <signal.h>
#include <string.h>

namespace framesig::cli {

namespace {

thread_local BusGuardScope *innermost = nullptr;

void OnBus(int signal) {
  if (innermost != nullptr) {
    siglongjmp(innermost->jump, 1);
  }
  // A fault outside every guard is a real one: die of it as before.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

void InstallBusGuard() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = OnBus;
    sigemptyset(&action.sa_mask);
    // The jump leaves the handler without returning from it: SIGBUS must
    // not stay blocked after it.
    action.sa_flags = SA_NODEFER;
    return sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  (void)installed;
}

BusGuardScope::BusGuardScope() : outer_(innermost) {
  innermost = this;
}

BusGuardScope::~BusGuardScope() {
  innermost = outer_;
}

}  // namespace framesig::cli
