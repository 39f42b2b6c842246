/*
 * Checks the paths of the requested reports, writes each report, and words the one-line totals.
 * CheckReportPaths is a separate step that writes nothing, so a caller can refuse clashing paths
 * before any work is done. WriteReports then makes one writer per request from the format table
 * and passes it through WriteOne, which opens the output, lets the writer fill it and commits it.
 * Failures are collected as text, so one bad report does not end the loop. The writers share only
 * the suite reports they read.
 */
#include "report_formats.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <exception>
#include <new>

#include "github_actions.h"
#include "program/report_output.h"

namespace framesig::suite {

namespace {

// The path that means standard output. It is compared as text before files are looked up.
constexpr const char kStdout[] = "-";

std::string Plural(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whether the writer gave the whole report; a report that finds no memory
// fails alone.
bool Written(const std::vector<SuiteReport> &suites, ReportWriter *writer, FILE *out,
             std::string *reason) {
  // bad_alloc is also a std::exception, so it has to be caught first to get the system's wording
  // for ENOMEM instead of what().
  try {
    return writer->Write(suites, out, reason);
  } catch (const std::bad_alloc &) {
    *reason = strerror(ENOMEM);
  } catch (const std::exception &failure) {
    *reason = failure.what();
  }
  return false;
}

// The report is put in place only when the writer gave all of it.
bool WriteOne(const std::vector<SuiteReport> &suites, ReportWriter *writer, const std::string &path,
              const char *format, std::string *error) {
  // All three steps below can fail and share this prefix, as in "cannot write the json report
  // out.json: " followed by the step's own reason.
  const std::string failure = "cannot write the " + std::string(format) + " report " + path + ": ";
  cli::ReportOutput output;
  std::string reason;
  if (!output.Open(path, &reason)) {
    *error = failure + reason;
    return false;
  }
  if (!Written(suites, writer, output.file(), &reason)) {
    *error = failure + reason;
    return false;
  }
  if (!output.Commit(&reason)) {
    *error = failure + reason;
    return false;
  }
  return true;
}

// Equal spelling is enough. Otherwise both files must exist and share device and inode, which also
// finds two names joined by a link. A path that does not exist yet can match by spelling alone.
bool SameFile(const std::string &a, const std::string &b) {
  struct stat first = {};
  struct stat second = {};
  return a == b || (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
                    first.st_dev == second.st_dev && first.st_ino == second.st_ino);
}

}  // namespace

bool CheckReportPaths(const std::vector<std::string> &inputs,
                      const std::vector<ReportRequest> &requests, std::string *error) {
  for (size_t r = 0; r < requests.size(); ++r) {
    const std::string &path = requests[r].path;
    // Starting at r + 1 looks at each pair of requests once. With three requests the pairs are
    // 0-1, 0-2 and 1-2.
    for (size_t other = r + 1; other < requests.size(); ++other) {
      if (path == kStdout && requests[other].path == kStdout) {
        *error = std::string("only one report can go to standard output (--") +
                 requests[r].format->option + " and --" + requests[other].format->option + ")";
        return false;
      }
      if (path != kStdout && SameFile(path, requests[other].path)) {
        *error = path + " is named as two reports";
        return false;
      }
    }
    for (const std::string &input : inputs) {
      if (path != kStdout && SameFile(path, input)) {
        *error = "writing the " + std::string(requests[r].format->option) + " report to " + path +
                 " would overwrite the input " + input;
        return false;
      }
    }
  }
  return true;
}

const std::vector<ReportFormat> &ReportFormats() {
  // Built on the first call and kept until the program ends, so a ReportRequest may hold a pointer
  // to an entry.
  static const std::vector<ReportFormat> formats = {
      {"json", "the suite report JSON (with every stream's check report)", MakeJsonWriter},
      {"junit", "JUnit XML (a testsuite per manifest, a testcase per stream)", MakeJunitWriter},
      {"markdown", "the summary in Markdown", MakeMarkdownWriter},
      {"html", "a self-contained HTML page: overview, timelines, every stream", MakeHtmlWriter},
      {"fluster", "fluster's summary JSON: each vector with its fluster status", MakeFlusterWriter},
  };
  return formats;
}

bool WriteReports(const std::vector<SuiteReport> &suites,
                  const std::vector<ReportRequest> &requests, std::string *error) {
  // Stays true only while no request names "-". It decides both whether the text summary is
  // printed and where the annotations go.
  bool textToStdout = true;
  for (const ReportRequest &request : requests) {
    textToStdout = textToStdout && request.path != kStdout;
  }
  // A report that cannot be written stops none of the others.
  std::vector<std::string> failures;
  for (const ReportRequest &request : requests) {
    std::string failure;
    // The writer made here is a temporary that lives until the whole condition has been evaluated,
    // so the plain pointer stays valid during WriteOne.
    if (!WriteOne(suites, request.format->make().get(), request.path, request.format->option,
                  &failure)) {
      failures.push_back(failure);
    }
  }
  std::string failure;
  if (textToStdout && !WriteOne(suites, MakeTextWriter().get(), kStdout, "text", &failure)) {
    failures.push_back(failure);
  }
  if (InGitHubActions()) {
    WriteAnnotations(suites, textToStdout ? stdout : stderr);
    failure.clear();
    if (!AppendStepSummary(suites, &failure)) {
      failures.push_back(failure);
    }
  }
  // Adds to what *error already holds: two failures "a" and "b" on an empty *error give "a; b".
  for (const std::string &each : failures) {
    *error += (error->empty() ? "" : "; ") + each;
  }
  return failures.empty();
}

std::string TotalsLine(const Totals &totals) {
  std::string line = Plural(totals.streams, "stream", "streams") + ": " +
                     std::to_string(totals.passed) + " passed, " + std::to_string(totals.failed) +
                     " failed, " + Plural(totals.errors, "error", "errors") + ", " +
                     Plural(totals.timeouts, "timeout", "timeouts");
  if (totals.notRun != 0) {
    line += ", " + std::to_string(totals.notRun) + " not run";
  }
  // Unlike passed and failed, which are printed even as 0, these counts appear only when they are
  // not zero. Each text starts with its own space, so a count of 2 gives ", 2 flaky".
  const std::pair<uint64_t, const char *> expectations[] = {
      {totals.expectedFails, " expected to fail"},
      {totals.unexpectedPasses, " passed against their expectation"},
      {totals.flaky, " flaky"}};
  for (const auto &[count, words] : expectations) {
    if (count != 0) {
      line += ", " + std::to_string(count) + words;
    }
  }
  return line;
}

}  // namespace framesig::suite
