// The suite's HTML page: every suite's report drawn as one self-contained
// page.
#include <vector>

#include "html_page.h"
#include "report_formats.h"

namespace framesig::suite {

namespace {

// Copies one suite's totals and outcomes into the page's own types, in the order of the report's
// streams.
html::SuiteSummary Summary(const SuiteReport &suite) {
  html::SuiteSummary summary;
  summary.suite = suite.suite;
  const Totals totals = suite.Count();
  summary.streams = totals.streams;
  summary.passed = totals.passed;
  summary.failed = totals.failed;
  summary.errors = totals.errors;
  summary.timeouts = totals.timeouts;
  summary.notRun = totals.notRun;
  summary.sharded = suite.shard.active;
  summary.shardIndex = suite.shard.index;
  summary.shardTotal = suite.shard.total;
  summary.interrupted = suite.interrupted;
  for (const StreamOutcome &outcome : suite.streams) {
    html::SuiteSummary::Stream stream;
    stream.name = outcome.name;
    stream.result = ResultName(outcome.result);
    stream.reason = outcome.reason;
    stream.frames = outcome.frames;
    stream.firstDivergence = outcome.firstDivergence;
    // This points into the caller's report instead of copying it, so the SuiteReport must outlive
    // the summary. A stream without a detailed report gets null.
    stream.report = outcome.report ? &*outcome.report : nullptr;
    summary.streamList.push_back(stream);
  }
  return summary;
}

class HtmlWriter : public ReportWriter {
 public:
  // The summaries borrow from suites, which stays alive for the whole call, so the page is built
  // completely before anything is written. The unnamed error parameter is never set, as this
  // writer has no failure of its own to report.
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    std::vector<html::SuiteSummary> summaries;
    summaries.reserve(suites.size());
    for (const SuiteReport &suite : suites) {
      summaries.push_back(Summary(suite));
    }
    const std::string page = html::SuitePage(summaries, cli::ThisRun());
    fwrite(page.data(), 1, page.size(), out);
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeHtmlWriter() {
  return std::unique_ptr<ReportWriter>(new HtmlWriter);
}

}  // namespace framesig::suite
