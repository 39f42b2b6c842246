// Things every part of the framesig command shares.
#ifndef FRAMESIG_TOOLS_CLI_H
#define FRAMESIG_TOOLS_CLI_H

// CMake passes the project's version; other builds (Android.bp) use this
// one, which follows project() in the top-level CMakeLists.txt.
#ifndef FRAMESIG_VERSION
#define FRAMESIG_VERSION "1.0.0"
#endif

namespace framesig_cli {

constexpr const char kProgramName[] = "framesig";

// The command's exit statuses.
enum ExitStatus {
  kExitPassed = 0,  // every frame passed (or was recorded)
  kExitFailed = 1,  // some frame failed its check
  kExitError = 2,   // usage error, or an input, output or reference problem
};

}  // namespace framesig_cli

#endif  // FRAMESIG_TOOLS_CLI_H
