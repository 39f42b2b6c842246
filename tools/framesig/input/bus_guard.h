// Reads of a mapped file that may be cut short under the reader: a page past
// the file's new end raises SIGBUS, which ends the guarded call instead of
// the process, so that the run can say what happened.
#ifndef FRAMESIG_TOOLS_INPUT_BUS_GUARD_H
#define FRAMESIG_TOOLS_INPUT_BUS_GUARD_H

#include <setjmp.h>

namespace framesig::cli {

// Installs the SIGBUS handler (once per process).
void InstallBusGuard();

// The innermost guarded call of this thread, that SIGBUS returns to.
class BusGuardScope {
 public:
  BusGuardScope();
  ~BusGuardScope();
  BusGuardScope(const BusGuardScope &) = delete;
  BusGuardScope &operator=(const BusGuardScope &) = delete;

  sigjmp_buf jump;

 private:
  BusGuardScope *outer_;
};

// Runs call(); false when a SIGBUS cut it off. The call must hold no lock
// and own nothing a jump out of it would lose: the frame check qualifies,
// since a fault can only come while it reads the frame, before it changes
// anything.
template <typename Call>
bool GuardedFromBus(Call &&call) {
  BusGuardScope scope;
  if (sigsetjmp(scope.jump, 0) != 0) {
    return false;
  }
  call();
  return true;
}

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_INPUT_BUS_GUARD_H
