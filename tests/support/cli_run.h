// Runs the framesig command (or any shell command line) and captures what
// it prints and its exit status.
#ifndef FRAMESIG_TESTS_CLI_RUN_H
#define FRAMESIG_TESTS_CLI_RUN_H

#include <string>
#include <vector>

#include "target_command.h"

namespace framesig_test {

// The framesig command's exit statuses.
constexpr int kExitPassed = 0;  // every frame passed, or was recorded
constexpr int kExitFailed = 1;  // some frame failed its check
constexpr int kExitError = 2;   // a usage error, or an input, output or reference problem

struct RunResult {
  int status = -1;  // exit status; -1 when the command did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
  // The lines of err, without their line feeds.
  std::vector<std::string> ErrLines() const;
};

// Runs `sh -c command` with standard output and standard error captured.
RunResult RunShell(const std::string &command);

// The built framesig program as a shell command (behind the emulator in a
// cross build).
std::string Framesig();

// framesig with the arguments, each quoted, as a shell command line (to
// pipe into, or to run under a limit).
std::string FramesigCommand(const std::vector<std::string> &arguments);

// Runs framesig with the arguments, each quoted for the shell.
RunResult RunFramesig(const std::vector<std::string> &arguments);

// Whether a program can be found on PATH.
bool HaveProgram(const std::string &name);

// The directory of the committed samples, with a trailing "/".
std::string SamplesDir();

// Lines of text that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &prefix);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_CLI_RUN_H
