// Combining the reports of the shards of a suite (or of several suites) into
// one: every stream once, in manifest order.
#ifndef FRAMESIG_TOOLS_SUITE_MERGE_H
#define FRAMESIG_TOOLS_SUITE_MERGE_H

#include <string>
#include <vector>

#include "suite_report.h"

namespace framesig_suite {

struct MergeInput {
  std::string path;  // as named, for messages
  SuiteReport report;
};

// Reads a suite report JSON file; false with the file, JSON path and reason.
bool ReadSuiteReport(const std::string &path, SuiteReport *report, std::string *error);

// Merges the inputs into one report per suite. A suite's shards must all be
// there, each once, and no stream may appear twice. Streams follow the order
// of manifest (when not empty) or else of the manifest each report names;
// when that cannot be read they keep the order of the inputs and *warning
// says so. Returns false with the reason.
bool MergeReports(const std::vector<MergeInput> &inputs, const std::string &manifest,
                  std::vector<SuiteReport> *merged, std::string *warning, std::string *error);

}  // namespace framesig_suite

#endif  // FRAMESIG_TOOLS_SUITE_MERGE_H
