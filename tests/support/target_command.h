// Starting programs built for the target from inside a test.
//
// In a cross build the tests run under an emulator, and a program they start
// themselves (system, popen, fork and exec) would be handed to the kernel,
// which cannot run a foreign executable ("Exec format error"). These helpers
// put the build's emulator in front of the program; natively they return the
// program alone. Tests registered with add_test() on a target need none of
// this: CTest adds the emulator itself.
#ifndef FRAMESIG_TESTS_TARGET_COMMAND_H
#define FRAMESIG_TESTS_TARGET_COMMAND_H

#include <string>
#include <vector>

namespace framesig_test {

// A shell command (for system or popen) that runs `program`, quoted.
// Append the arguments, quoted as the shell needs.
std::string TargetCommand(const std::string &program);

// The argument vector (for execvp) that runs `program`; argv[0] is the file
// to execute. Append the arguments.
std::vector<std::string> TargetArgv(const std::string &program);

// `text` as one shell word.
std::string ShellQuote(const std::string &text);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_TARGET_COMMAND_H
