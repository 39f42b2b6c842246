#include "report_formats.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

namespace framesig::suite {

namespace {

constexpr const char kStdout[] = "-";

std::string Plural(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool WriteOne(const std::vector<SuiteReport> &suites, ReportWriter *writer, const std::string &path,
              const char *format, std::string *error) {
  const std::string failure = "cannot write the " + std::string(format) + " report " + path + ": ";
  FILE *out = path == kStdout ? stdout : fopen(path.c_str(), "w");
  if (out == nullptr) {
    *error = failure + strerror(errno);
    return false;
  }
  if (!writer->Write(suites, out, error)) {
    if (out != stdout) {
      fclose(out);
    }
    return false;
  }
  const bool flushed = fflush(out) == 0 && ferror(out) == 0;
  const int reason = errno;
  const bool closed = out == stdout || fclose(out) == 0;
  if (!flushed || !closed) {
    *error = failure + strerror(flushed ? errno : reason);
    return false;
  }
  return true;
}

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
  static const std::vector<ReportFormat> formats = {
      {"json", "the suite report JSON (with every stream's check report)", MakeJsonWriter},
      {"junit", "JUnit XML (a testsuite per manifest, a testcase per stream)", MakeJunitWriter},
      {"markdown", "the summary in Markdown", MakeMarkdownWriter},
      {"html", "a self-contained HTML page: overview, timelines, every stream", MakeHtmlWriter},
  };
  return formats;
}

bool WriteReports(const std::vector<SuiteReport> &suites,
                  const std::vector<ReportRequest> &requests, std::string *error) {
  bool textToStdout = true;
  for (const ReportRequest &request : requests) {
    textToStdout = textToStdout && request.path != kStdout;
  }
  for (const ReportRequest &request : requests) {
    if (!WriteOne(suites, request.format->make().get(), request.path, request.format->option,
                  error)) {
      return false;
    }
  }
  if (textToStdout) {
    return WriteOne(suites, MakeTextWriter().get(), kStdout, "text", error);
  }
  return true;
}

std::string TotalsLine(const Totals &totals) {
  std::string line = Plural(totals.streams, "stream", "streams") + ": " +
                     std::to_string(totals.passed) + " passed, " + std::to_string(totals.failed) +
                     " failed, " + Plural(totals.errors, "error", "errors") + ", " +
                     Plural(totals.timeouts, "timeout", "timeouts");
  if (totals.notRun != 0) {
    line += ", " + std::to_string(totals.notRun) + " not run";
  }
  return line;
}

}  // namespace framesig::suite
