// The results of a suite run (or of merged shard runs): one outcome per
// stream, in manifest order, and the suite report JSON they are written as
// and read back from.
#ifndef FRAMESIG_TOOLS_SUITE_SUITE_REPORT_H
#define FRAMESIG_TOOLS_SUITE_SUITE_REPORT_H

#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shard.h"

namespace framesig_suite {

using OrderedJson = nlohmann::ordered_json;

enum class Result { kPass, kFail, kError, kTimeout };

const char *ResultName(Result result);  // "pass", "fail", "error", "timeout"

struct StreamOutcome {
  std::string name;
  Result result = Result::kError;
  std::string reason;  // empty (null in JSON) for a plain pass
  uint64_t frames = 0;
  OrderedJson firstDivergence;  // null when the check gave none
  OrderedJson causes;           // null when the check gave none
  double seconds = 0;
  OrderedJson report;  // the stream's whole check report; null when the check never ran
};

struct Totals {
  uint64_t streams = 0, passed = 0, failed = 0, errors = 0, timeouts = 0;
  uint64_t NotPassed() const { return failed + errors + timeouts; }
};

struct SuiteReport {
  std::string suite;
  std::string manifest;
  Shard shard;
  bool interrupted = false;
  int signal = 0;  // what interrupted this run; not part of the JSON
  std::vector<StreamOutcome> streams;

  Totals Count() const;
};

// The suite report JSON.
OrderedJson ToJson(const SuiteReport &report);

// Reads a suite report JSON back; on a value that is not one returns false
// with the JSON path and the reason.
bool FromJson(const OrderedJson &json, SuiteReport *report, std::string *error);

// The first divergence as the tables show it: "frame 3 (ref 4)", "-".
std::string DivergenceText(const OrderedJson &firstDivergence);
// The causes other than matches: "mismatch 2, moved 1", "-".
std::string CausesText(const OrderedJson &causes);

// The check report's frames that failed, grouped: "frame 9: reorder",
// "frames 10-23: reference ended".
std::vector<std::string> FailingFrames(const OrderedJson &checkReport);

}  // namespace framesig_suite

#endif  // FRAMESIG_TOOLS_SUITE_SUITE_REPORT_H
