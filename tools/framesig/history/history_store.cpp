/*
 * Saves a run and its stream results in a SQL database through the Database interface, and loads
 * them back into records. Both directions first read the schema version and refuse one above
 * kSchemaVersion; 0 means no schema yet, which makes a write create the tables and a load return
 * no runs. RecordRun keeps the version check, the table creation and the inserts inside one
 * transaction. Streams refer to their run by the id the database hands out, so the run's row goes
 * in first, and loading joins the two tables again in memory by that id.
 */
#include "history_store.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>

#include "program/program.h"

namespace framesig::history {

namespace {

constexpr const char kSchemaTable[] = "framesig_schema";

// Seconds are stored with three decimals: 1.23456 goes in as "1.235".
std::string Number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A NULL column reads as an empty string, which atoi, atoll and atof then turn into 0.
std::string Text(const Value &value) {
  return value.value_or(std::string());
}

// The schema's version in db, 0 when it has none yet.
bool SchemaVersion(Database *db, int *version, std::string *error) {
  *version = 0;
  // False covers both a missing table and a failed query. An empty error tells the first case,
  // which is a success with version 0.
  if (!db->HasTable(kSchemaTable, error)) {
    return error->empty();
  }
  std::vector<Row> rows;
  if (!db->Execute("SELECT MAX(version) FROM framesig_schema", {}, &rows, error)) {
    return false;
  }
  // MAX over a table without rows still gives one row, holding NULL, so the cell is tested as well
  // and the version stays 0.
  if (!rows.empty() && rows[0][0]) {
    *version = atoi(rows[0][0]->c_str());
  }
  return true;
}

// With kSchemaVersion at 1, versions 0 and 1 pass and 2 is refused. The message begins with
// Describe(), which RecordRun looks for so as not to name the database twice.
bool RefuseNewer(const Database &db, int version, std::string *error) {
  if (version <= kSchemaVersion) {
    return true;
  }
  *error = db.Describe() + " holds a history of schema version " + std::to_string(version) +
           ", made by a newer framesig; framesig " + cli::kProgramVersion +
           " knows schema version " + std::to_string(kSchemaVersion) + " only";
  return false;
}

// Order matters: framesig_streams refers to framesig_runs, and the version row needs its table.
// That last INSERT has no guard against repeats, so call this only while the version reads 0.
bool MakeSchema(Database *db, std::string *error) {
  const std::string statements[] = {
      "CREATE TABLE IF NOT EXISTS framesig_schema (version INTEGER NOT NULL)",
      std::string("CREATE TABLE IF NOT EXISTS framesig_runs (id ") + db->IdColumn() +
          ", suite TEXT NOT NULL, shard TEXT NOT NULL, target TEXT NOT NULL, decoders TEXT NOT "
          "NULL, framesig_version TEXT NOT NULL, host TEXT NOT NULL, started TEXT NOT NULL, "
          "seconds DOUBLE PRECISION NOT NULL, interrupted INTEGER NOT NULL)",
      "CREATE TABLE IF NOT EXISTS framesig_streams (run BIGINT NOT NULL REFERENCES "
      "framesig_runs (id), stream TEXT NOT NULL, result TEXT NOT NULL, reason TEXT NOT NULL, "
      "causes TEXT NOT NULL, first_divergence TEXT NOT NULL, decoder TEXT NOT NULL, frames "
      "BIGINT NOT NULL, seconds DOUBLE PRECISION NOT NULL, PRIMARY KEY (run, stream))",
      "INSERT INTO framesig_schema (version) VALUES ($1)",
  };
  for (const std::string &sql : statements) {
    // The parameters must match the placeholders, so only the statement with a $1 is given one.
    const std::vector<Value> params = sql.find("$1") != std::string::npos
                                          ? std::vector<Value>{std::to_string(kSchemaVersion)}
                                          : std::vector<Value>{};
    if (!db->Execute(sql, params, nullptr, error)) {
      return false;
    }
  }
  return true;
}

// Needs an open transaction: a failure partway leaves the rows written so far for the caller to
// roll back.
bool WriteRun(Database *db, const RunRecord &run, std::string *error) {
  int version = 0;
  if (!SchemaVersion(db, &version, error) || !RefuseNewer(*db, version, error) ||
      (version == 0 && !MakeSchema(db, error))) {
    return false;
  }
  std::vector<Row> rows;
  // RETURNING hands back the new run's id from the INSERT itself, ready for the stream rows below.
  if (!db->Execute("INSERT INTO framesig_runs (suite, shard, target, decoders, framesig_version, "
                   "host, started, seconds, interrupted) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
                   "$9) RETURNING id",
                   {run.suite, run.shard, run.target, run.decoders, run.version, run.host,
                    run.started, Number(run.seconds), run.interrupted ? "1" : "0"},
                   &rows, error)) {
    return false;
  }
  const std::string id = rows.empty() ? std::string() : Text(rows[0][0]);
  for (const StreamRecord &stream : run.streams) {
    if (!db->Execute(
            "INSERT INTO framesig_streams (run, stream, result, reason, causes, "
            "first_divergence, decoder, frames, seconds) VALUES ($1, $2, $3, $4, $5, "
            "$6, $7, $8, $9)",
            {id, stream.name, stream.result, stream.reason, stream.causes, stream.firstDivergence,
             stream.decoder, std::to_string(stream.frames), Number(stream.seconds)},
            nullptr, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool RecordRun(Database *db, const RunRecord &run, std::string *error) {
  std::string reason;
  if (!db->BeginWrite(&reason)) {
    *error = "cannot write to " + db->Describe() + ": " + reason;
    return false;
  }
  if (!WriteRun(db, run, &reason) || !db->Commit(&reason)) {
    // Reached when a write or the commit itself failed. RefuseNewer's message already names the
    // database at its start, so it is passed on without the prefix.
    db->Rollback();
    *error = reason.find(db->Describe()) == 0 ? reason
                                              : "cannot write to " + db->Describe() + ": " + reason;
    return false;
  }
  return true;
}

bool CheckSchema(Database *db, std::string *error) {
  int version = 0;
  std::string ignored;
  return !SchemaVersion(db, &version, &ignored) || RefuseNewer(*db, version, error);
}

bool LoadRuns(Database *db, std::vector<RunRecord> *runs, std::string *error) {
  runs->clear();
  int version = 0;
  std::string reason;
  if (!SchemaVersion(db, &version, &reason)) {
    *error = "cannot read " + db->Describe() + ": " + reason;
    return false;
  }
  if (!RefuseNewer(*db, version, error)) {
    return false;
  }
  // Without a schema the tables queried below need not exist, so stop here with an empty list.
  if (version == 0) {
    return true;
  }
  std::vector<Row> rows;
  if (!db->Execute("SELECT id, suite, shard, target, decoders, framesig_version, host, started, "
                   "seconds, interrupted FROM framesig_runs ORDER BY started, id",
                   {}, &rows, &reason)) {
    *error = "cannot read " + db->Describe() + ": " + reason;
    return false;
  }
  // From a run's database id to its index in runs. The rows come ordered by start time, so the id
  // says nothing about the place, and an index stays valid when push_back moves the records.
  std::map<int64_t, size_t> at;
  for (const Row &row : rows) {
    RunRecord run;
    run.id = atoll(Text(row[0]).c_str());
    run.suite = Text(row[1]);
    run.shard = Text(row[2]);
    run.target = Text(row[3]);
    run.decoders = Text(row[4]);
    run.version = Text(row[5]);
    run.host = Text(row[6]);
    run.started = Text(row[7]);
    run.seconds = atof(Text(row[8]).c_str());
    run.interrupted = Text(row[9]) == "1";
    at[run.id] = runs->size();
    runs->push_back(run);
  }
  rows.clear();
  if (!db->Execute("SELECT run, stream, result, reason, causes, first_divergence, decoder, "
                   "frames, seconds FROM framesig_streams ORDER BY run, stream",
                   {}, &rows, &reason)) {
    *error = "cannot read " + db->Describe() + ": " + reason;
    return false;
  }
  for (const Row &row : rows) {
    const auto run = at.find(atoll(Text(row[0]).c_str()));
    // The two SELECTs are separate statements, so a run recorded between them can have streams
    // here without an entry in the map; those are left out.
    if (run == at.end()) {
      continue;
    }
    StreamRecord stream;
    stream.name = Text(row[1]);
    stream.result = Text(row[2]);
    stream.reason = Text(row[3]);
    stream.causes = Text(row[4]);
    stream.firstDivergence = Text(row[5]);
    stream.decoder = Text(row[6]);
    stream.frames = strtoull(Text(row[7]).c_str(), nullptr, 10);
    stream.seconds = atof(Text(row[8]).c_str());
    (*runs)[run->second].streams.push_back(stream);
  }
  return true;
}

}  // namespace framesig::history
