// The command line of the suite commands: `framesig suite ...` and
// `framesig report ...`.
#ifndef FRAMESIG_TOOLS_SUITE_SUITE_MAIN_H
#define FRAMESIG_TOOLS_SUITE_SUITE_MAIN_H

#include "child_process.h"

namespace framesig_suite {

// Whether argv names one of the suite commands.
bool IsSuiteCommand(int argc, char **argv);

// Parses and runs it; returns the exit status.
int RunSuiteCommandLine(int argc, char **argv, CommandEntry entry);

}  // namespace framesig_suite

#endif  // FRAMESIG_TOOLS_SUITE_SUITE_MAIN_H
