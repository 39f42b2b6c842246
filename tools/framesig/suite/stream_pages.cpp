/*
 * Writes one HTML page for each stream that carries a check report and stores the page's path in
 * that stream's outcome, so it has to run before any report that names the pages. A page that
 * cannot be written does not stop the others: its reason is kept, and the reasons are joined into
 * one message at the end.
 */
#include "stream_pages.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <set>

#include "html_page.h"
#include "html_text.h"
#include "program/report_output.h"

namespace framesig::suite {

namespace {

constexpr mode_t kFolderMode = 0777;

bool WritePage(const std::string &path, const std::string &page, std::string *reason) {
  cli::ReportOutput output;
  if (!output.Open(path, reason)) {
    return false;
  }
  if (fwrite(page.data(), 1, page.size(), output.file()) != page.size()) {
    *reason = strerror(errno);
    return false;
  }
  return output.Commit(reason);
}

}  // namespace

bool WriteStreamPages(const std::string &dir, SuiteReport *report, std::string *error) {
  if (mkdir(dir.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    *error = "cannot make the folder of the stream pages " + dir + ": " + strerror(errno);
    return false;
  }
  std::set<std::string> used;
  std::vector<std::string> failures;
  for (StreamOutcome &stream : report->streams) {
    if (!stream.report) {
      continue;
    }
    // Names that differ only in what the file name replaces stay two pages.
    const std::string base = html::Slug(stream.name);
    std::string file = base;
    // The insert both tests and reserves the name. With "a-b" already taken, the second stream
    // gets "a-b-2" and a third "a-b-3".
    for (int n = 2; !used.insert(file).second; ++n) {
      file = base + "-" + std::to_string(n);
    }
    const std::string path = dir + "/" + file + ".html";
    std::string reason;
    if (WritePage(
            path,
            html::StreamPage(html::MakeStreamModel(*stream.report, stream.name), cli::ThisRun()),
            &reason)) {
      // Set only after the commit, so an outcome never names a page that failed.
      stream.page = path;
    } else {
      failures.push_back("cannot write the page of " + stream.name + " to " + path + ": " + reason);
    }
  }
  for (const std::string &failure : failures) {
    *error += (error->empty() ? "" : "; ") + failure;
  }
  return failures.empty();
}

}  // namespace framesig::suite
