// The facts of a run that say where and with what it ran: this machine, its
// system and processor, the board, the decoders, framesig's version and the
// start time.
#ifndef FRAMESIG_TOOLS_SUITE_RUN_FACTS_H
#define FRAMESIG_TOOLS_SUITE_RUN_FACTS_H

#include <string>
#include <vector>

#include "manifest.h"
#include "suite_report.h"

namespace framesig::suite {

// The facts of a run of streams started now, on remote (empty: here).
RunFacts CollectRunFacts(const std::vector<const SuiteStream *> &streams,
                         const std::string &remote);

// Adds the facts of one run (a shard) to those of a merge: each value the
// runs differ in listed once ("host-a, host-b"), the decoders of all, the
// earliest start and the longest run.
void AddRunFacts(const RunFacts &run, RunFacts *merged);

// Seconds since the epoch as UTC in ISO 8601: "2026-12-25T08:00:00Z".
std::string UtcTime(double secondsSinceEpoch);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_RUN_FACTS_H
