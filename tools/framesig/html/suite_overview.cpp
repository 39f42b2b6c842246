#include "suite_overview.h"

#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "html_text.h"
#include "stream_model.h"
#include "stream_section.h"
#include "timeline.h"

namespace framesig::html {

namespace {

struct SuiteStream {
  size_t order = 0;  // place in the manifest
  std::string name;
  std::string result;  // "pass", "fail", "error", "timeout", "not run"
  std::string reason;
  uint64_t frames = 0;
  bool hasReport = false;
  StreamModel model;
};

std::string Text(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The result with its reason, which may already name it ("FAIL (...)").
std::string ResultText(const SuiteStream &stream) {
  if (stream.reason.empty()) {
    return stream.result;
  }
  std::string upper = stream.result;
  for (char &c : upper) {
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return stream.reason.compare(0, upper.size(), upper) == 0 ? stream.reason
                                                            : stream.result + ": " + stream.reason;
}

std::vector<SuiteStream> ReadStreams(const Json &suite) {
  std::vector<SuiteStream> streams;
  const auto list = suite.find("streams");
  if (list == suite.end() || !list->is_array()) {
    return streams;
  }
  for (const Json &entry : *list) {
    if (!entry.is_object()) {
      continue;
    }
    SuiteStream stream;
    stream.order = streams.size();
    stream.name = Text(entry, "name");
    stream.result = Text(entry, "result");
    stream.reason = Text(entry, "reason");
    const auto frames = entry.find("frames");
    if (frames != entry.end() && frames->is_number_unsigned()) {
      stream.frames = frames->get<uint64_t>();
    }
    const auto report = entry.find("report");
    if (report != entry.end() && report->is_object()) {
      stream.hasReport = true;
      stream.model = ReadStream(*report, stream.name);
      stream.frames = std::max<uint64_t>(stream.frames, stream.model.frameCount);
      // The stream's result, not its check's: a check that passed is no pass
      // of a stream whose decoder failed.
      stream.model.result = ResultText(stream);
      stream.model.passed = stream.result == "pass";
    }
    if (stream.model.firstDivergence.empty()) {
      const auto first = entry.find("firstDivergence");
      if (first != entry.end() && first->is_object()) {
        Json wrapper = {{"firstDivergence", *first}};
        stream.model.firstDivergence = ReadStream(wrapper, "").firstDivergence;
      }
    }
    streams.push_back(std::move(stream));
  }
  return streams;
}

uint64_t Total(const Json &suite, const char *key) {
  const auto totals = suite.find("totals");
  if (totals == suite.end() || !totals->is_object()) {
    return 0;
  }
  const auto it = totals->find(key);
  return it != totals->end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

std::string Count(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Headline(const Json &suite) {
  const std::string name = Text(suite, "suite");
  std::string html = "<header><h1>Suite " + Escape(name.empty() ? "suite" : name) + "</h1>";
  html += "<p class=\"totals\"><span><b>" + Count(Total(suite, "streams"), "stream", "streams") +
          "</b></span><span class=\"result pass\">\xE2\x9C\x93 " +
          std::to_string(Total(suite, "passed")) +
          " passed</span><span class=\"result fail\">\xE2\x9C\x97 " +
          std::to_string(Total(suite, "failed")) + " failed</span><span>! " +
          Count(Total(suite, "errors"), "error", "errors") + "</span><span>" +
          Count(Total(suite, "timeouts"), "timeout", "timeouts") + "</span>";
  const uint64_t notRun = Total(suite, "notRun");
  if (notRun != 0) {
    html += "<span class=\"result fail\">" + std::to_string(notRun) + " not run</span>";
  }
  const auto shard = suite.find("shard");
  if (shard != suite.end() && shard->is_object()) {
    html += "<span>shard " + std::to_string(shard->value("index", 0)) + "/" +
            std::to_string(shard->value("total", 0)) + "</span>";
  }
  if (suite.value("interrupted", false)) {
    html += "<span class=\"result fail\">interrupted</span>";
  }
  return html + "</p></header>";
}

std::string Row(const SuiteStream &stream, const std::string &id) {
  const bool passed = stream.result == "pass";
  const std::string resultText = ResultText(stream);
  return "<tr data-stream=\"" + Escape(stream.name) + "\" data-result=\"" + Escape(stream.result) +
         "\"><td><a href=\"#" + id + "\">" + Escape(stream.name) + "</a></td><td>" +
         ResultBadge(passed, resultText) + "</td><td class=\"number\">" +
         std::to_string(stream.frames) + "</td><td>" +
         Escape(stream.model.firstDivergence.empty() ? "-" : stream.model.firstDivergence) +
         "</td><td>" + MiniTimeline(stream.model) + "</td></tr>";
}

std::string Section(const SuiteStream &stream, const std::string &id) {
  if (stream.hasReport) {
    return StreamSection(stream.model, id);
  }
  return "<section class=\"stream\" id=\"" + id + "\"><h2>" + Escape(stream.name) + "</h2><p>" +
         ResultBadge(false, ResultText(stream)) + "</p></section>";
}

}  // namespace

std::string SuiteOverview(const Json &suite, const std::string &idPrefix) {
  std::vector<SuiteStream> streams = ReadStreams(suite);
  // Failures first, each group in manifest order.
  std::stable_sort(streams.begin(), streams.end(), [](const SuiteStream &a, const SuiteStream &b) {
    return (a.result != "pass") && (b.result == "pass");
  });
  std::string table =
      "<table class=\"overview\"><thead><tr><th>Stream</th><th>Result</th><th>Frames</th>"
      "<th>First divergence</th><th>Timeline</th></tr></thead><tbody>";
  std::string sections;
  for (const SuiteStream &stream : streams) {
    const std::string id = idPrefix + "-stream-" + std::to_string(stream.order);
    table += Row(stream, id);
    sections += Section(stream, id);
  }
  return "<section class=\"suite\">" + Headline(suite) + table + "</tbody></table>" + sections +
         "</section>";
}

}  // namespace framesig::html
