// What a history says: the streams that regressed and those that were
// fixed (their latest result against the ones before), the flaky ones
// (results that keep changing), and one stream's record over time. A
// stream's results are followed per suite and target across runs and
// shards alike; a result of a stream that did not run counts for nothing.
#ifndef FRAMESIG_TOOLS_HISTORY_HISTORY_ANALYSIS_H
#define FRAMESIG_TOOLS_HISTORY_HISTORY_ANALYSIS_H

#include <string>
#include <vector>

#include "history_store.h"

namespace framesig::history {

// One result of a stream: the run it is in and what it was.
struct Point {
  const RunRecord *run = nullptr;
  const StreamRecord *stream = nullptr;
};

// A stream whose latest result differs from the ones before.
struct Change {
  std::string suite, target, stream;
  Point before;  // a regression's last good run; a fix's last bad one
  Point after;   // the first run after it: the first bad, the first good
  Point latest;
};

struct Flaky {
  std::string suite, target, stream;
  size_t changes = 0;                // between pass and not pass
  std::vector<std::string> results;  // oldest first
};

struct Findings {
  // Fail now (latest result), passed before: the last run that passed and
  // the first that did not after it.
  std::vector<Change> regressions;
  // Pass now, did not in the result before.
  std::vector<Change> fixes;
  // Results that changed between pass and not pass twice or more.
  std::vector<Flaky> flaky;
};

// runs oldest first, as LoadRuns() gives them.
Findings Analyse(const std::vector<RunRecord> &runs);

// Every result of streams named name, oldest first.
std::vector<Point> RecordOf(const std::vector<RunRecord> &runs, const std::string &name);

// A run's passed streams and all its streams.
size_t Passed(const RunRecord &run);

}  // namespace framesig::history

#endif  // FRAMESIG_TOOLS_HISTORY_HISTORY_ANALYSIS_H
