// framesig history DB, and the suite's way into the history (--history DB).
#ifndef FRAMESIG_TOOLS_HISTORY_HISTORY_COMMAND_H
#define FRAMESIG_TOOLS_HISTORY_HISTORY_COMMAND_H

#include <string>

#include "history_store.h"
#include "program/command_line.h"

namespace framesig::history {

void RegisterHistoryCommand(cli::CommandLine *cli);

// Before a run: refuses a history this framesig cannot write (a newer
// schema, a build without the history). One that cannot be reached now is
// not refused: the run says so when it records itself.
bool CheckHistory(const std::string &where, std::string *error);

// Records run in the history where names (a SQLite file, made when missing,
// or a postgresql:// URL). False with the reason; nothing of the run is kept.
bool RecordSuiteRun(const std::string &where, const RunRecord &run, std::string *error);

}  // namespace framesig::history

#endif  // FRAMESIG_TOOLS_HISTORY_HISTORY_COMMAND_H
