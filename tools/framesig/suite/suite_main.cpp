/*
 * Parses a command line that offers the suite and report commands, and returns the exit status.
 * Both registrations share one status variable, which starts as the error status and is returned
 * after a successful parse.
 */
#include "suite_main.h"

#include <string.h>

#include "../cli.h"
#include "suite_command.h"

namespace framesig_suite {

bool IsSuiteCommand(int argc, char **argv) {
  return argc > 1 && (strcmp(argv[1], "suite") == 0 || strcmp(argv[1], "report") == 0);
}

int RunSuiteCommandLine(int argc, char **argv, CommandEntry entry) {
  CLI::App app("records and checks the frame signatures of a video decoder's output",
               framesig_cli::kProgramName);
  app.require_subcommand(1);
  int status = framesig_cli::kExitError;
  AddSuiteCommand(app, entry, &status);
  AddReportCommand(app, &status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    // CallForHelp derives from ParseError, so it has to be caught first; otherwise a request for
    // help would end as an error.
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    fprintf(stderr, "%s: %s\n", framesig_cli::kProgramName, e.what());
    return framesig_cli::kExitError;
  }
  return status;
}

}  // namespace framesig_suite
