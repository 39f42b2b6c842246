// Combining the reports of the shards of a suite (or of several suites) into
// one: every stream once, in manifest order.
#ifndef FRAMESIG_TOOLS_SUITE_MERGE_H
#define FRAMESIG_TOOLS_SUITE_MERGE_H

#include <string>
#include <vector>

#include "suite_report.h"

namespace framesig::suite {

struct MergeInput {
  std::string path;  // as named, for messages
  SuiteReport report;
};

// Reads a suite report JSON file, checked in full; false with the file, the
// JSON path and the reason.
bool ReadSuiteReport(const std::string &path, SuiteReport *report, std::string *error);

struct MergeSettings {
  std::string manifest;       // the manifest to follow; "" for the one the reports name
  bool allowPartial = false;  // merge filtered runs and runs that miss streams
};

// Merges the inputs into one report per suite. A suite's shards must all be
// there, each once, and no stream may appear twice. Where the manifest can
// be read, every stream it lists must be in a report; reports run with
// --filter, and reports that miss streams of the manifest, are merged only
// with allowPartial, the missing streams then listed as not run. Streams
// follow the order of the manifest; when that cannot be read they keep the
// order of the inputs and a message in *warnings says so. Returns false
// with the reason.
bool MergeReports(const std::vector<MergeInput> &inputs, const MergeSettings &settings,
                  std::vector<SuiteReport> *merged, std::vector<std::string> *warnings,
                  std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_MERGE_H
