// The suite's report back ends. Each format is one entry of
// ReportFormats(): the suite and merge commands offer an option per entry
// and write every report asked for through the same interface, so a new
// format is a new entry and a file of its own.
#ifndef FRAMESIG_TOOLS_SUITE_REPORT_FORMATS_H
#define FRAMESIG_TOOLS_SUITE_REPORT_FORMATS_H

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "suite_report.h"

namespace framesig::suite {

class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  // Writes the reports of one or more suites (a merge may hold several
  // manifests). Returns false with the reason when the format cannot hold
  // what it is given.
  virtual bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *error) = 0;
};

struct ReportFormat {
  const char *option;  // "json" for --json FILE
  const char *help;
  std::unique_ptr<ReportWriter> (*make)();
};

// json, junit, markdown, html, fluster.
const std::vector<ReportFormat> &ReportFormats();
// The suite's --lava: a LAVA test case line per stream, on standard output.
const ReportFormat &LavaFormat();

std::unique_ptr<ReportWriter> MakeJsonWriter();
std::unique_ptr<ReportWriter> MakeJunitWriter();
std::unique_ptr<ReportWriter> MakeMarkdownWriter();
// A self-contained page: overview, timelines, every stream's frames.
std::unique_ptr<ReportWriter> MakeHtmlWriter();
// fluster's statuses, one per vector, and their counts.
std::unique_ptr<ReportWriter> MakeFlusterWriter();
// The text summary: totals, the table and the reasons of the streams that
// did not pass.
std::unique_ptr<ReportWriter> MakeTextWriter();

// A requested report: its format and the file it goes to ("-": standard
// output).
struct ReportRequest {
  const ReportFormat *format = nullptr;
  std::string path;
};

// Writes every requested report and, unless one of them goes to standard
// output, the text summary there, each whole or not at all (a report that
// cannot be written leaves its file as it was and stops none of the others).
// On GitHub Actions also the annotations (on standard output, or standard
// error when a report has it) and the step summary.
// Returns false with the reasons of those that could not be written.
bool WriteReports(const std::vector<SuiteReport> &suites,
                  const std::vector<ReportRequest> &requests, std::string *error);

// Refuses requests that would write over one of the inputs (the manifest,
// the reports being merged) or over each other, or that send two reports
// to standard output. Returns false with the reason.
bool CheckReportPaths(const std::vector<std::string> &inputs,
                      const std::vector<ReportRequest> &requests, std::string *error);

// "10 streams: 7 passed, 1 failed, 1 error, 1 timeout", and ", 2 not run"
// where streams did not run.
std::string TotalsLine(const Totals &totals);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_REPORT_FORMATS_H
