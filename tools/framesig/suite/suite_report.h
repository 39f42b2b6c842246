// The results of a suite run (or of merged shard runs): one outcome per
// stream, in manifest order, and the suite report JSON they are written as
// and read back from.
#ifndef FRAMESIG_TOOLS_SUITE_SUITE_REPORT_H
#define FRAMESIG_TOOLS_SUITE_SUITE_REPORT_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "report/check_report.h"
#include "report/json_reading.h"
#include "shard.h"

namespace framesig::suite {

// kNotRun: the stream was selected but never finished (the run was
// interrupted), its input is missing, or a merge lists it from the manifest
// and no report holds it. It is never a pass.
// The manifest's expectations turn a result into another: a stream
// expected to fail that fails, errs or times out is kExpectedFail, one
// that passes kUnexpectedPass (which fails the run, since the manifest no
// longer says what the decoder does); a flaky stream that does not pass is
// kFlaky.
enum class Result {
  kPass,
  kFail,
  kError,
  kTimeout,
  kNotRun,
  kExpectedFail,
  kUnexpectedPass,
  kFlaky
};

// "pass", "fail", "error", "timeout", "not run", "expected fail",
// "unexpected pass", "flaky".
const char *ResultName(Result result);

struct StreamOutcome {
  std::string name;
  Result result = Result::kError;
  std::string reason;  // empty (null in JSON) for a plain pass; why, for a stream not run
  uint64_t frames = 0;
  std::optional<host::ReportedDivergence> firstDivergence;  // none when the check gave none
  std::optional<host::CauseCounts> causes;                  // none when the check gave none
  double seconds = 0;
  std::optional<host::CheckReport> report;  // the stream's whole check report, if the check ran
  std::string page;                         // its HTML page (suite --pages); empty when none
  // Not run because framesig cannot read it (fluster's "Not Supported");
  // known to the run, not kept in its JSON.
  bool unsupported = false;
};

// A stream that did not run, and why.
StreamOutcome NotRun(const std::string &name, const std::string &reason);

struct Totals {
  uint64_t streams = 0, passed = 0, failed = 0, errors = 0, timeouts = 0, notRun = 0;
  uint64_t expectedFails = 0, unexpectedPasses = 0, flaky = 0;
  // Whether the run passes when up to threshold streams may fail, time out,
  // fail to decode or pass against their expectation: work not done is never
  // let through. Expected failures and flaky streams are reported only.
  bool Passes(uint64_t threshold) const {
    return notRun == 0 && failed + errors + timeouts + unexpectedPasses <= threshold;
  }
  void Add(const Totals &other);
};

// Where and with what a run ran, for the JUnit properties and the history.
// Empty in the reports of a framesig that did not record them.
struct RunFacts {
  std::string version;                // framesig's
  std::string host;                   // the name of the machine that ran the suite
  std::string os;                     // "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))"
  std::string cpu;                    // "x86_64 (Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz)"
  std::string remote;                 // the board the decoders ran on; empty: the host
  std::vector<std::string> decoders;  // the decoders of the streams run, by name
  std::string started;                // UTC, "2026-12-25T08:00:00Z"
  double seconds = 0;                 // from the start to the last stream's end
};

struct SuiteReport {
  std::string suite;
  std::string manifest;
  Shard shard;
  std::vector<std::string> filters;  // the --filter globs; empty: every stream
  bool interrupted = false;
  int signal = 0;  // what interrupted this run; not part of the JSON
  RunFacts run;
  std::vector<StreamOutcome> streams;

  Totals Count() const;
};

// The suite report JSON.
host::OrderedJson ToJson(const SuiteReport &report);

// Reads a suite report JSON back; on a value that is not one returns false
// with the JSON path and the reason.
bool FromJson(const host::OrderedJson &json, SuiteReport *report, std::string *error);

// The first divergence as the tables show it: "frame 3 (ref 4)", "-".
std::string DivergenceText(const std::optional<host::ReportedDivergence> &firstDivergence);
// The causes other than matches: "mismatch 2, moved 1", "-".
std::string CausesText(const std::optional<host::CauseCounts> &causes);

// The check report's faults, a run to a line as its causes tell them
// ("reference frame 9 dropped", "frame 16 repeats frame 15"), and how many
// more there are.
std::vector<std::string> FaultLines(const host::CheckReport &checkReport);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_SUITE_REPORT_H
