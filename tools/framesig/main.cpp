// framesig: records and checks the frame signatures of a video decoder's
// output with libframesig.
#include <stdio.h>

#include <string>

#include "cli.h"
#include "log_priority.h"
#include "options.h"
#include "run.h"

int main(int argc, char **argv) {
  using namespace framesig_cli;
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    return kExitError;
  }
  if (options.help) {
    PrintHelp(stdout, options.command);
    return kExitPassed;
  }
  if (options.version) {
    printf("%s %s\n", kProgramName, FRAMESIG_VERSION);
    return kExitPassed;
  }
  AllowDebugMessages(options.logMask);
  switch (options.command) {
    case Command::kRecord:
    case Command::kCheck:
      return RunStreams(options);
    case Command::kInfo:
      return ShowInfo(options);
    case Command::kNone:
      break;
  }
  return kExitError;
}
