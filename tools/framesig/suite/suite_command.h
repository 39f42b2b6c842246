// The `suite` and `report merge` commands, each added to the framesig
// command line by one registration call.
#ifndef FRAMESIG_TOOLS_SUITE_SUITE_COMMAND_H
#define FRAMESIG_TOOLS_SUITE_SUITE_COMMAND_H

#include <CLI/CLI.hpp>

#include "child_process.h"
#include "program/command_line.h"

namespace framesig::suite {

// `framesig suite MANIFEST [options]`. entry runs the check and record
// command lines of the streams.
void RegisterSuiteCommand(cli::CommandLine *cli, CommandEntry entry);

// `framesig report merge REPORT... [options]`.
void RegisterReportCommand(cli::CommandLine *cli);

// The report options every format of ReportFormats() adds to a command.
struct ReportOptions {
  std::vector<std::string> paths;  // one per format, "" when not asked for
};
void AddReportOptions(CLI::App *command, ReportOptions *options);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_SUITE_COMMAND_H
