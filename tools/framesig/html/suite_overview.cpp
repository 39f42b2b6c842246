/*
 * Builds the HTML of a suite page from a SuiteSummary. ReadStreams first copies each entry into a
 * SuiteStream and builds a model where there is a report; the list is then sorted, and one pass
 * over it makes the table rows, the sections and the input of the causes table. A row and its
 * section share one id, which is what makes the row's link work.
 */
#include "suite_overview.h"

#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "html_text.h"
#include "overview.h"
#include "stream_model.h"
#include "stream_section.h"
#include "suite_causes.h"

namespace framesig::html {

namespace {

struct SuiteStream {
  // Taken before sorting and used for the element id, so an id depends on the manifest and not on
  // which streams failed.
  size_t order = 0;  // place in the manifest
  std::string name;
  std::string result;  // "pass", "fail", "error", "timeout", "not run"
  std::string reason;
  uint64_t frames = 0;
  // False leaves model without frames or counts, so Row and Section test this before drawing from
  // it.
  bool hasReport = false;
  StreamModel model;
};

// The result with its reason, which may already name it ("FAIL (...)").
std::string ResultText(const SuiteStream &stream) {
  if (stream.reason.empty()) {
    return stream.result;
  }
  // The comparison is with the result in capitals: "fail" with the reason "FAIL (frame 3)" shows
  // the reason alone, while "error" with "no such file" becomes "error: no such file". A reason
  // shorter than the result never matches and gets the prefix.
  std::string upper = stream.result;
  for (char &c : upper) {
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return stream.reason.compare(0, upper.size(), upper) == 0 ? stream.reason
                                                            : stream.result + ": " + stream.reason;
}

std::vector<SuiteStream> ReadStreams(const SuiteSummary &suite) {
  std::vector<SuiteStream> streams;
  for (const SuiteSummary::Stream &entry : suite.streamList) {
    SuiteStream stream;
    stream.order = streams.size();
    stream.name = entry.name;
    stream.result = entry.result;
    stream.reason = entry.reason;
    stream.frames = entry.frames;
    if (entry.report != nullptr) {
      stream.hasReport = true;
      stream.model = MakeStreamModel(*entry.report, stream.name);
      // The larger of the two counts is shown, so a report that covers fewer frames than the
      // suite's entry does not lower the number.
      stream.frames = std::max<uint64_t>(stream.frames, stream.model.frameCount);
      // The stream's result, not its check's: a check that passed is no pass
      // of a stream whose decoder failed.
      stream.model.result = ResultText(stream);
      stream.model.passed = stream.result == "pass";
    }
    // The model's own text wins; the suite entry's divergence fills in when there is no report or
    // its model has none.
    if (stream.model.firstDivergence.empty()) {
      stream.model.firstDivergence = FirstDivergenceText(entry.firstDivergence);
    }
    streams.push_back(std::move(stream));
  }
  return streams;
}

std::string Count(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Headline(const SuiteSummary &suite) {
  const std::string &name = suite.suite;
  std::string html = "<header><h1>Suite " + Escape(name.empty() ? "suite" : name) + "</h1>";
  html += "<p class=\"totals\"><span><b>" + Count(suite.streams, "stream", "streams") +
          "</b></span><span class=\"result pass\">\xE2\x9C\x93 " + std::to_string(suite.passed) +
          " passed</span><span class=\"result fail\">\xE2\x9C\x97 " + std::to_string(suite.failed) +
          " failed</span><span>! " + Count(suite.errors, "error", "errors") + "</span><span>" +
          Count(suite.timeouts, "timeout", "timeouts") + "</span>";
  // The parts from here on appear only when they apply, unlike the totals above, which are printed
  // even when zero.
  if (suite.notRun != 0) {
    html += "<span class=\"result fail\">" + std::to_string(suite.notRun) + " not run</span>";
  }
  if (suite.sharded) {
    html += "<span>shard " + std::to_string(suite.shardIndex) + "/" +
            std::to_string(suite.shardTotal) + "</span>";
  }
  if (suite.interrupted) {
    html += "<span class=\"result fail\">interrupted</span>";
  }
  return html + "</p></header>";
}

// id goes into the markup unescaped here, so the idPrefix it is built from must already be fit for
// an attribute.
std::string Row(const SuiteStream &stream, const std::string &id) {
  const bool passed = stream.result == "pass";
  const std::string resultText = ResultText(stream);
  return "<tr data-stream=\"" + Escape(stream.name) + "\" data-result=\"" + Escape(stream.result) +
         "\"><td><a href=\"#" + id + "\">" + Escape(stream.name) + "</a></td><td>" +
         ResultBadge(passed, resultText) + "</td><td class=\"number\">" +
         std::to_string(stream.frames) + "</td><td>" +
         (stream.model.firstDivergence.empty() ? "-" : FirstDivergence(stream.model, id)) +
         "</td><td>" + (stream.hasReport ? StreamCausesCell(stream.model, id) : "-") +
         "</td><td class=\"timeline\">" +
         (stream.hasReport ? Overview(stream.model, id, true) : "") + "</td></tr>";
}

std::string Section(const SuiteStream &stream, const std::string &id) {
  if (stream.hasReport) {
    return StreamSection(stream.model, id);
  }
  // A stream without a report still gets a section under its id, since its row links there all the
  // same.
  return "<section class=\"stream\" id=\"" + id + "\"><h2>" + Escape(stream.name) + "</h2><p>" +
         ResultBadge(false, ResultText(stream)) + "</p></section>";
}

}  // namespace

std::string SuiteOverview(const SuiteSummary &suite, const std::string &idPrefix) {
  std::vector<SuiteStream> streams = ReadStreams(suite);
  // Failures first, each group in manifest order.
  std::stable_sort(streams.begin(), streams.end(), [](const SuiteStream &a, const SuiteStream &b) {
    // True only for a non-pass before a pass, so two failures, or two passes, compare as equal and
    // the stable sort keeps their order. Results pass, fail, error, pass come out as fail, error,
    // pass, pass.
    return (a.result != "pass") && (b.result == "pass");
  });
  std::string table =
      "<table class=\"overview\"><thead><tr><th>Stream</th><th>Result</th><th>Frames</th>"
      "<th>First divergence</th><th>Causes</th><th>Timeline</th></tr></thead><tbody>";
  std::string sections;
  std::vector<CausedStream> caused;
  for (const SuiteStream &stream : streams) {
    const std::string id = idPrefix + "-stream-" + std::to_string(stream.order);
    table += Row(stream, id);
    sections += Section(stream, id);
    if (stream.hasReport) {
      // Holds a pointer into streams, which must not be resized or reordered from here until
      // SuiteCausesTable has run. The order is the sorted one, so a cause's first divergence comes
      // from a failed stream where one has it.
      caused.push_back({stream.name, id, &stream.model});
    }
  }
  return "<section class=\"suite\">" + Headline(suite) + table + "</tbody></table>" +
         SuiteCausesTable(caused) + sections + "</section>";
}

}  // namespace framesig::html
