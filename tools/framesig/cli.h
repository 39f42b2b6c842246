// Things every part of the framesig command shares.
#ifndef FRAMESIG_TOOLS_CLI_H
#define FRAMESIG_TOOLS_CLI_H

#include "framesig.h"

// The command carries the version of the library it is shipped with.
#define FRAMESIG_VERSION FRAMESIG_VERSION_STRING

namespace framesig::cli {

constexpr const char kProgramName[] = "framesig";

// The command's exit statuses.
enum ExitStatus {
  kExitPassed = 0,  // every frame passed (or was recorded)
  kExitFailed = 1,  // some frame failed its check
  kExitError = 2,   // usage error, or an input, output or reference problem
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_CLI_H
