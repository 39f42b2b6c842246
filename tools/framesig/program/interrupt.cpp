#include "program/interrupt.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace framesig::cli {

namespace {

// The shell's convention for a process ended by a signal.
constexpr int kSignalExitBase = 128;

volatile sig_atomic_t gSignal = 0;
// The self-pipe behind InterruptDescriptor: the handler writes a byte.
int gPipe[2] = {-1, -1};

void OnInterrupt(int signal) {
  gSignal = signal;
  const int saved = errno;
  const char byte = 0;
  if (write(gPipe[1], &byte, 1) < 0) {
    // Full already: the descriptor is readable anyway.
  }
  errno = saved;
}

}  // namespace

void IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
}

void CatchInterrupts() {
  if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
  }
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read blocked on a quiet pipe returns EINTR and the run
  // stops there. SA_RESETHAND: a second signal ends the process.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() {
  return gSignal;
}

int InterruptDescriptor() {
  return gPipe[0];
}

const char *SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      break;
  }
  return "a signal";
}

int InterruptedExitStatus(int signal) {
  return kSignalExitBase + signal;
}

}  // namespace framesig::cli
