// The `suite` and `report merge` commands, each added to the framesig
// command line by one call.
#ifndef FRAMESIG_TOOLS_SUITE_SUITE_COMMAND_H
#define FRAMESIG_TOOLS_SUITE_SUITE_COMMAND_H

#include <CLI/CLI.hpp>

#include "child_process.h"

namespace framesig_suite {

// `framesig suite MANIFEST [options]`. entry runs the check and record
// command lines of the streams; *status receives the exit status when the
// command has run.
CLI::App *AddSuiteCommand(CLI::App &app, CommandEntry entry, int *status);

// `framesig report merge REPORT... [options]`.
CLI::App *AddReportCommand(CLI::App &app, int *status);

// The report options every format of ReportFormats() adds to a command.
struct ReportOptions {
  std::vector<std::string> paths;  // one per format, "" when not asked for
};
void AddReportOptions(CLI::App *command, ReportOptions *options);

}  // namespace framesig_suite

#endif  // FRAMESIG_TOOLS_SUITE_SUITE_COMMAND_H
