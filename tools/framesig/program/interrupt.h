// Signals that end a run: SIGINT and SIGTERM (what CI sends at its
// timeout) stop it at the next frame boundary, so that its reports are
// complete and its reference holds whole frames; a second one ends the
// process at once. A closed pipe is an error of the write, not a signal.
#ifndef FRAMESIG_TOOLS_PROGRAM_INTERRUPT_H
#define FRAMESIG_TOOLS_PROGRAM_INTERRUPT_H

namespace framesig::cli {

// Writes into a pipe whose reader has gone fail with EPIPE instead of
// killing the process. A program started by the command inherits this:
// give it back SIGPIPE's default (posix_spawnattr_setsigdefault).
void IgnoreBrokenPipes();

// Catches SIGINT and SIGTERM from now on.
void CatchInterrupts();

// The signal that asked the run to stop; 0 while none has.
int InterruptSignal();

// A descriptor that becomes readable when the signal arrives, to wait on
// together with an input (poll): a flag alone would miss a signal that
// arrives just before the wait begins. -1 before CatchInterrupts.
int InterruptDescriptor();

// "SIGINT", "SIGTERM".
const char *SignalName(int signal);

// The exit status of a run stopped by signal: 128 + its number.
int InterruptedExitStatus(int signal);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_INTERRUPT_H
