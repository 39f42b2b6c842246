// What the pages a run writes say about the run itself: when, by which
// version, on which machine and with which command line, so that a page
// found later still tells where it came from.
#ifndef FRAMESIG_TOOLS_PROGRAM_RUN_FACTS_H
#define FRAMESIG_TOOLS_PROGRAM_RUN_FACTS_H

#include <string>

namespace framesig::cli {

struct RunFacts {
  std::string date;     // UTC, ISO 8601: "2026-12-25T08:05:00Z"
  std::string version;  // the program's
  std::string host;     // the machine's name
  std::string command;  // the command line, as it could be typed again
};

// Notes this run's command line and start; the program's main calls it once.
void NoteRun(int argc, char **argv);
// The facts NoteRun noted (empty date and command line before it).
const RunFacts &ThisRun();

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_RUN_FACTS_H
