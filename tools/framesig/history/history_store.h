// The runs of the results history: the schema both databases share, a run
// written whole in one transaction (or not at all), and every run read back.
#ifndef FRAMESIG_TOOLS_HISTORY_HISTORY_STORE_H
#define FRAMESIG_TOOLS_HISTORY_HISTORY_STORE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "database.h"

namespace framesig::history {

// The schema this framesig reads and writes; a newer one is refused.
constexpr int kSchemaVersion = 1;

struct StreamRecord {
  std::string name;
  std::string result;  // the suite's: pass, fail, error, timeout, not run
  std::string reason;
  std::string causes;           // "mismatch 2, moved 1", "-"
  std::string firstDivergence;  // "frame 3 (ref 4)", "-"
  std::string decoder;          // empty for a raw file
  uint64_t frames = 0;
  double seconds = 0;
};

struct RunRecord {
  int64_t id = 0;  // given by the database
  std::string suite;
  std::string shard;     // "2/4"; empty for a whole run
  std::string target;    // the board, or the host the decoders ran on
  std::string decoders;  // "ffmpeg, gstreamer"
  std::string version;   // framesig's
  std::string host;
  std::string started;  // UTC, ISO 8601
  double seconds = 0;
  bool interrupted = false;  // stopped by a signal: its unfinished streams are "not run"
  std::vector<StreamRecord> streams;
};

// Writes the run and its streams in one transaction, making the schema in
// a new database. False with the reason; the database then holds nothing of
// the run.
bool RecordRun(Database *db, const RunRecord &run, std::string *error);

// Refuses a database whose schema is newer than kSchemaVersion, naming
// both; true for any other (one that cannot be read says so when used).
bool CheckSchema(Database *db, std::string *error);

// Every run with its streams, oldest first. An empty database holds none.
bool LoadRuns(Database *db, std::vector<RunRecord> *runs, std::string *error);

}  // namespace framesig::history

#endif  // FRAMESIG_TOOLS_HISTORY_HISTORY_STORE_H
