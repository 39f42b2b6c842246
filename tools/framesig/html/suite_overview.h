// A suite's page body: headline totals, the overview table with failures
// first, and each stream's section.
#ifndef FRAMESIG_TOOLS_HTML_SUITE_OVERVIEW_H
#define FRAMESIG_TOOLS_HTML_SUITE_OVERVIEW_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "report/check_report.h"

namespace framesig::html {

// What the page shows of a suite report.
struct SuiteSummary {
  std::string suite;
  uint64_t streams = 0, passed = 0, failed = 0, errors = 0, timeouts = 0, notRun = 0;
  bool sharded = false;
  uint64_t shardIndex = 0, shardTotal = 0;
  bool interrupted = false;

  struct Stream {
    std::string name;
    std::string result;  // "pass", "fail", "error", "timeout", "not run"
    std::string reason;
    uint64_t frames = 0;
    std::optional<host::ReportedDivergence> firstDivergence;
    const host::CheckReport *report = nullptr;  // none when the check never ran
  };
  std::vector<Stream> streamList;  // in manifest order
};

// idPrefix keeps the ids of several suites on one page apart.
std::string SuiteOverview(const SuiteSummary &suite, const std::string &idPrefix);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_SUITE_OVERVIEW_H
