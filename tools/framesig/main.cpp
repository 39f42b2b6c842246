// framesig: records and checks the frame signatures of a video decoder's
// output with libframesig.
#include <string>
#include <vector>

#include "compare/compare_options.h"
#include "history_command.h"
#include "options.h"
#include "program/command_line.h"
#include "program/interrupt.h"
#include "program/program.h"
#include "program/run_facts.h"
#include "suite_command.h"

namespace {

// A stream of a suite runs its check, record or compare as this command
// line, in a fork of this program.
int RunStreamCommand(const std::vector<std::string> &args) {
  using namespace framesig::cli;
  std::vector<char *> argv = {const_cast<char *>(kProgramName)};
  for (const std::string &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  CommandLine cli;
  RegisterRecordCommand(&cli);
  RegisterCheckCommand(&cli);
  RegisterCompareCommand(&cli);
  return cli.Run(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

int main(int argc, char **argv) {
  using namespace framesig::cli;
  IgnoreBrokenPipes();
  NoteRun(argc, argv);
  CommandLine cli;
  RegisterRecordCommand(&cli);
  RegisterCheckCommand(&cli);
  RegisterInfoCommand(&cli);
  RegisterCompareCommand(&cli);
  framesig::suite::RegisterSuiteCommand(&cli, RunStreamCommand);
  framesig::suite::RegisterReportCommand(&cli);
  framesig::history::RegisterHistoryCommand(&cli);
  return cli.Run(argc, argv);
}
