// A build without SQLite and libpq for its target: the history's command
// and the suite's --history say so.
#include "history_command.h"
#include "program/message.h"

namespace framesig::history {

namespace {

constexpr const char kUnavailable[] =
    "this framesig was built without the results history (SQLite and libpq were not found for "
    "its target)";

}  // namespace

void RegisterHistoryCommand(cli::CommandLine *cli) {
  cli::CommandDefinition definition;
  definition.name = "history";
  definition.usage = "history DB";
  definition.summary = "show a results history (not in this build)";
  definition.unit = cli::HelpUnit::kHistory;
  definition.run = []() {
    cli::PrintError(kUnavailable);
    return cli::kExitError;
  };
  auto database = std::make_shared<std::string>();
  cli->Add(definition)->add_option("database", *database, "the history")->type_name("DB");
}

bool CheckHistory(const std::string &, std::string *error) {
  *error = kUnavailable;
  return false;
}

bool RecordSuiteRun(const std::string &, const RunRecord &, std::string *error) {
  *error = kUnavailable;
  return false;
}

}  // namespace framesig::history
