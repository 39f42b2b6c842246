/*
 * Turns a suite's outcomes into cells of plain text and a one-line title, leaving padding,
 * escaping and layout to the writer that prints them.
 */
#include "table.h"

namespace framesig::suite {

TableRow TableHeader() {
  return {"stream", "frames", "result", "first divergence", "causes"};
}

std::vector<TableRow> TableRows(const SuiteReport &suite) {
  std::vector<TableRow> rows;
  // The streams that did not pass lead, each group in the report's order.
  for (const bool passed : {false, true}) {
    for (const StreamOutcome &stream : suite.streams) {
      // Two passes keep the order stable without a sort: pass, fail, flaky comes out as fail,
      // flaky, pass. Anything but kPass leads, an expected fail included.
      if ((stream.result == Result::kPass) == passed) {
        rows.push_back({stream.name, std::to_string(stream.frames), ResultName(stream.result),
                        DivergenceText(stream.firstDivergence), CausesText(stream.causes)});
      }
    }
  }
  return rows;
}

std::string SuiteTitle(const SuiteReport &suite) {
  std::string title = "suite " + suite.suite + " (" + suite.manifest + ")";
  if (suite.shard.active) {
    title +=
        ", shard " + std::to_string(suite.shard.index) + "/" + std::to_string(suite.shard.total);
  }
  if (!suite.filters.empty()) {
    std::string globs;
    for (const std::string &glob : suite.filters) {
      // The space goes before each later glob, so "a*" and "b*" give "a* b*".
      globs += (globs.empty() ? "" : " ") + glob;
    }
    title += ", filter " + globs;
  }
  if (suite.interrupted) {
    title += ", interrupted";
  }
  return title;
}

}  // namespace framesig::suite
