// framesig: records and checks the frame signatures of a video decoder's
// output with libframesig.
#include <stdio.h>

#include <string>
#include <vector>

#include "cli.h"
#include "log_priority.h"
#include "options.h"
#include "run.h"
#include "suite_main.h"

namespace {

int RunCommand(int argc, char **argv) {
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

// A stream of a suite runs its check or record as this command line.
int RunArguments(const std::vector<std::string> &args) {
  std::vector<char *> argv = {const_cast<char *>(framesig_cli::kProgramName)};
  for (const std::string &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return RunCommand(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

int main(int argc, char **argv) {
  if (framesig_suite::IsSuiteCommand(argc, argv)) {
    return framesig_suite::RunSuiteCommandLine(argc, argv, RunArguments);
  }
  return RunCommand(argc, argv);
}
