/*
 * Flattens a finished suite report into the plain record the results history stores. Enumerated
 * results, causes and divergences become text through the report's own helpers, and each outcome
 * is joined by name with the decoder its manifest stream uses.
 */
#include "history_entry.h"

#include <map>

namespace framesig::suite {

history::RunRecord HistoryEntry(const SuiteReport &report, const Manifest &manifest) {
  history::RunRecord run;
  run.suite = report.suite;
  if (report.shard.active) {
    // Shard 2 of 4 is stored as "2/4"; a run without shards leaves the field as it was
    // constructed.
    run.shard = std::to_string(report.shard.index) + "/" + std::to_string(report.shard.total);
  }
  run.target = report.run.remote.empty() ? report.run.host : report.run.remote;
  for (const std::string &decoder : report.run.decoders) {
    run.decoders += (run.decoders.empty() ? "" : ", ") + decoder;
  }
  run.version = report.run.version;
  run.host = report.run.host;
  run.started = report.run.started;
  run.seconds = report.run.seconds;
  run.interrupted = report.interrupted;
  std::map<std::string, std::string> decoders;
  for (const SuiteStream &stream : manifest.streams) {
    if (!stream.bitstream.empty()) {
      decoders[stream.name] = stream.decoder;
    }
  }
  for (const StreamOutcome &outcome : report.streams) {
    history::StreamRecord stream;
    stream.name = outcome.name;
    stream.result = ResultName(outcome.result);
    stream.reason = outcome.reason;
    stream.causes = CausesText(outcome.causes);
    stream.firstDivergence = DivergenceText(outcome.firstDivergence);
    // A stream absent from the map, such as one with a raw input, gets an empty decoder here,
    // since operator[] inserts an empty string.
    stream.decoder = decoders[outcome.name];
    stream.frames = outcome.frames;
    stream.seconds = outcome.seconds;
    run.streams.push_back(stream);
  }
  return run;
}

}  // namespace framesig::suite
