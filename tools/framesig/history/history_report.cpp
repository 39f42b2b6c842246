/*
 * Renders one HistoryView as terminal text, as JSON or as an HTML page. Each of the three public
 * functions builds its whole output as a string and leaves the writing to the caller. They share
 * the small helpers that name a run and word an outcome, so text and HTML describe the same result
 * alike. The view's runs pointer and the points in its findings and record are followed without a
 * check, so they must be set and the runs still alive.
 */
#include "history_report.h"

#include <stdio.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "html_text.h"
#include "report/control_characters.h"

namespace framesig::history {

namespace {

using Json = nlohmann::ordered_json;
using host::EscapeControls;

// The plot's size in pixels and its margins.
constexpr int kPlotWidth = 720;
constexpr int kPlotHeight = 200;
constexpr int kPlotMargin = 32;
constexpr int kJsonIndent = 1;

// Run 7 started at T as shard 1/2 and then interrupted reads "run 7 (T, shard 1/2, interrupted)";
// the parts that do not apply are left out.
std::string RunName(const RunRecord &run) {
  std::string name = "run " + std::to_string(run.id) + " (" + run.started;
  if (!run.shard.empty()) {
    name += ", shard " + run.shard;
  }
  return name + (run.interrupted ? ", interrupted)" : ")");
}

std::string Where(const std::string &suite, const std::string &target, const std::string &stream) {
  return suite + " on " + target + ": " + stream;
}

// Both "-" and an empty string mean that there is nothing to add. Result "fail" with causes "-"
// and first divergence "12" gives "fail; first divergence 12".
std::string Outcome(const StreamRecord &stream) {
  std::string text = stream.result;
  if (stream.causes != "-" && !stream.causes.empty()) {
    text += "; " + stream.causes;
  }
  if (stream.firstDivergence != "-" && !stream.firstDivergence.empty()) {
    text += "; first divergence " + stream.firstDivergence;
  }
  return text;
}

std::string Joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &word : words) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

Json RunJson(const Point &point) {
  return {{"run", point.run->id}, {"started", point.run->started}};
}

// The caller names the two run keys, since the same Change fields mean last good and first bad for
// a regression but last bad and first good for a fix. The result and its details come from the
// latest run, which for a regression may be later than the first bad one.
Json ChangeJson(const Change &change, const char *before, const char *after) {
  return {{"suite", change.suite},
          {"target", change.target},
          {"stream", change.stream},
          {before, RunJson(change.before)},
          {after, RunJson(change.after)},
          {"result", change.latest.stream->result},
          {"causes", change.latest.stream->causes},
          {"firstDivergence", change.latest.stream->firstDivergence},
          {"reason", change.latest.stream->reason}};
}

// Escapes here, so callers pass plain text; text escaped beforehand would show its entities on the
// page.
std::string Cell(const std::string &text) {
  return "<td>" + html::Escape(text) + "</td>";
}

// Passed streams per run, and all of them, as an inline SVG chart.
std::string Plot(const std::vector<RunRecord> &runs) {
  // Starting at 1 keeps y() from dividing by zero when there are no runs or none has streams.
  size_t most = 1;
  for (const RunRecord &run : runs) {
    most = std::max(most, run.streams.size());
  }
  // The margin is taken off both sides, which leaves 656 by 136 pixels for the lines.
  const double innerWidth = kPlotWidth - 2 * kPlotMargin;
  const double innerHeight = kPlotHeight - 2 * kPlotMargin;
  // The first run sits on the left margin and the last on the right: 5 runs are 656 / 4 = 164
  // pixels apart, from 32 to 688. A single run would divide by zero, so it gets step 0 and stays
  // at the left.
  const double step = runs.size() > 1 ? innerWidth / static_cast<double>(runs.size() - 1) : 0;
  auto x = [&](size_t i) { return kPlotMargin + step * static_cast<double>(i); };
  // SVG's y grows downwards, so the share is subtracted from 1. With most at 10, 10 streams lie at
  // 32, 5 at 100 and none at 168.
  auto y = [&](size_t n) {
    return kPlotMargin + innerHeight * (1 - static_cast<double>(n) / static_cast<double>(most));
  };
  std::string passed, total, dots;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Both coordinates stay within the plot's few hundred pixels, so a pair with one decimal each
    // fits easily.
    char point[64];
    snprintf(point, sizeof point, "%.1f,%.1f ", x(i), y(Passed(runs[i])));
    passed += point;
    snprintf(point, sizeof point, "%.1f,%.1f ", x(i), y(runs[i].streams.size()));
    total += point;
    char dot[512];
    // Only numbers go through the fixed buffer. The run's name has no length limit, so it is
    // appended to the string below, escaped.
    snprintf(dot, sizeof dot,
             "<circle class=\"pass\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\" data-run=\"%lld\" "
             "data-passed=\"%zu\" data-streams=\"%zu\"><title>",
             x(i), y(Passed(runs[i])), static_cast<long long>(runs[i].id), Passed(runs[i]),
             runs[i].streams.size());
    dots += dot +
            html::Escape(RunName(runs[i]) + ": " + std::to_string(Passed(runs[i])) + " of " +
                         std::to_string(runs[i].streams.size()) + " passed") +
            "</title></circle>";
  }
  // SVG paints in document order: the dashed total first, the passed line over it and the dots on
  // top, where their tooltips can be reached.
  return "<svg id=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(kPlotWidth) + "\" height=\"" + std::to_string(kPlotHeight) +
         "\" role=\"img\" aria-label=\"passed streams per run\">"
         "<text x=\"4\" y=\"16\">passed streams per run (of " +
         std::to_string(most) + ")</text><polyline class=\"total\" fill=\"none\" points=\"" +
         total + "\"/><polyline class=\"passline\" fill=\"none\" points=\"" + passed + "\"/>" +
         dots + "</svg>";
}

// Serves both the regressions and the fixes table; the cells must keep the order of the header in
// HistoryHtml(): before, after, now.
std::string ChangeRows(const std::vector<Change> &changes) {
  std::string rows;
  for (const Change &change : changes) {
    rows += "<tr>" + Cell(change.suite) + Cell(change.target) + Cell(change.stream) +
            Cell(RunName(*change.before.run)) + Cell(RunName(*change.after.run)) +
            Cell(Outcome(*change.latest.stream)) + "</tr>";
  }
  return rows;
}

}  // namespace

std::string HistoryText(const HistoryView &view) {
  const std::vector<RunRecord> &runs = *view.runs;
  std::string text = "history " + view.database + ": " + std::to_string(runs.size()) +
                     (runs.size() == 1 ? " run" : " runs") + "\n";
  // With a stream chosen, the text is that stream's record alone and ends here; the JSON and HTML
  // reports add the record to everything else.
  if (!view.stream.empty()) {
    text += "\nstream " + EscapeControls(view.stream) + " (" + std::to_string(view.record.size()) +
            " results):\n";
    for (const Point &point : view.record) {
      text += "  " + RunName(*point.run) + " " + EscapeControls(point.run->suite) + " on " +
              EscapeControls(point.run->target) + ": " + EscapeControls(Outcome(*point.stream)) +
              "\n";
    }
    return text;
  }
  const Findings &f = view.findings;
  text += "\nregressions (" + std::to_string(f.regressions.size()) + "):\n";
  // The outcome shown is the latest one, which can differ from that of the first bad run if the
  // stream has since failed in another way.
  for (const Change &change : f.regressions) {
    text += "  " + EscapeControls(Where(change.suite, change.target, change.stream)) +
            ": last good " + RunName(*change.before.run) + ", first bad " +
            RunName(*change.after.run) + ", now " + EscapeControls(Outcome(*change.latest.stream)) +
            "\n";
  }
  text += "\nfixes (" + std::to_string(f.fixes.size()) + "):\n";
  for (const Change &change : f.fixes) {
    // A fix passes now, so the result worth showing is the one from before, given in brackets
    // after the last bad run.
    text += "  " + EscapeControls(Where(change.suite, change.target, change.stream)) +
            ": last bad " + RunName(*change.before.run) + " (" +
            EscapeControls(change.before.stream->result) + "), first good " +
            RunName(*change.after.run) + "\n";
  }
  text += "\nflaky (" + std::to_string(f.flaky.size()) + "):\n";
  for (const Flaky &flaky : f.flaky) {
    // Results pass, fail, pass read "2 changes in 3 results: pass fail pass".
    text += "  " + EscapeControls(Where(flaky.suite, flaky.target, flaky.stream)) + ": " +
            std::to_string(flaky.changes) + " changes in " + std::to_string(flaky.results.size()) +
            " results: " + Joined(flaky.results) + "\n";
  }
  text += "\nruns:\n";
  for (const RunRecord &run : runs) {
    text += "  " + RunName(run) + " " + EscapeControls(run.suite) + " on " +
            EscapeControls(run.target) + ": " + std::to_string(Passed(run)) + " of " +
            std::to_string(run.streams.size()) + " passed\n";
  }
  return text;
}

std::string HistoryJson(const HistoryView &view) {
  // ordered_json keeps insertion order, so the order of the assignments below is the order of the
  // keys in the output.
  Json json;
  json["database"] = view.database;
  // Set up as an array first, so that a history without runs gives [] rather than null; the lists
  // below do the same.
  json["runs"] = Json::array();
  for (const RunRecord &run : *view.runs) {
    // An unsharded run has a null shard, not an empty string, and "streams" is a count, not a
    // list.
    json["runs"].push_back({{"run", run.id},
                            {"suite", run.suite},
                            {"shard", run.shard.empty() ? Json() : Json(run.shard)},
                            {"target", run.target},
                            {"decoders", run.decoders},
                            {"version", run.version},
                            {"host", run.host},
                            {"started", run.started},
                            {"seconds", run.seconds},
                            {"interrupted", run.interrupted},
                            {"streams", run.streams.size()},
                            {"passed", Passed(run)}});
  }
  json["regressions"] = Json::array();
  for (const Change &change : view.findings.regressions) {
    json["regressions"].push_back(ChangeJson(change, "lastGood", "firstBad"));
  }
  json["fixes"] = Json::array();
  for (const Change &change : view.findings.fixes) {
    json["fixes"].push_back(ChangeJson(change, "lastBad", "firstGood"));
  }
  json["flaky"] = Json::array();
  for (const Flaky &flaky : view.findings.flaky) {
    json["flaky"].push_back({{"suite", flaky.suite},
                             {"target", flaky.target},
                             {"stream", flaky.stream},
                             {"changes", flaky.changes},
                             {"results", flaky.results}});
  }
  // The "stream" key is there only when a stream was asked for, so readers must not count on it.
  if (!view.stream.empty()) {
    Json record = Json::array();
    for (const Point &point : view.record) {
      record.push_back({{"run", point.run->id},
                        {"started", point.run->started},
                        {"suite", point.run->suite},
                        {"target", point.run->target},
                        {"result", point.stream->result},
                        {"causes", point.stream->causes},
                        {"firstDivergence", point.stream->firstDivergence},
                        {"reason", point.stream->reason},
                        {"frames", point.stream->frames},
                        {"seconds", point.stream->seconds}});
    }
    json["stream"] = {{"name", view.stream}, {"record", record}};
  }
  // Stored text may hold bytes that are not UTF-8. The replace handler puts U+FFFD in their place,
  // where the default one would throw; false leaves other non-ASCII characters unescaped.
  return json.dump(kJsonIndent, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string HistoryHtml(const HistoryView &view) {
  const Findings &f = view.findings;
  // The styles are inline, so the page needs no second file. The class names pass, passline and
  // total are those that Plot() writes; rename them in both places.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>framesig "
      "history</title><style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:"
      "collapse}td,th{border:1px solid #ccc;padding:2px 6px;text-align:left}.pass{fill:#2a7}"
      ".passline{stroke:#2a7;stroke-width:2}.total{stroke:#999;stroke-dasharray:4}</style>"
      "</head><body><h1>framesig history</h1><p>" +
      html::Escape(view.database) + ": " + std::to_string(view.runs->size()) + " runs</p>" +
      Plot(*view.runs);
  // One template for two tables, whose %s are the headings of the before and after columns. Both
  // fillings fit in the 256 bytes of head.
  const char *header =
      "<tr><th>suite</th><th>target</th><th>stream</th><th>%s</th><th>%s</th><th>now</th></tr>";
  char head[256];
  snprintf(head, sizeof head, header, "last good", "first bad");
  page += "<h2>Regressions (" + std::to_string(f.regressions.size()) +
          ")</h2><table id=\"regressions\">" + head + ChangeRows(f.regressions) + "</table>";
  // head can be reused because the first table's heading has already been copied into page.
  snprintf(head, sizeof head, header, "last bad", "first good");
  page += "<h2>Fixes (" + std::to_string(f.fixes.size()) + ")</h2><table id=\"fixes\">" + head +
          ChangeRows(f.fixes) + "</table>";
  page += "<h2>Flaky (" + std::to_string(f.flaky.size()) +
          ")</h2><table id=\"flaky\"><tr><th>suite</th><th>target</th><th>stream</th>"
          "<th>changes</th><th>results</th></tr>";
  for (const Flaky &flaky : f.flaky) {
    page += "<tr>" + Cell(flaky.suite) + Cell(flaky.target) + Cell(flaky.stream) +
            Cell(std::to_string(flaky.changes)) + Cell(Joined(flaky.results)) + "</tr>";
  }
  page += "</table>";
  // The record follows the full findings, in a table of its own that is missing altogether when no
  // stream was chosen.
  if (!view.stream.empty()) {
    page += "<h2>Stream " + html::Escape(view.stream) +
            "</h2><table id=\"record\"><tr><th>run</th><th>suite</th><th>target</th>"
            "<th>result</th></tr>";
    for (const Point &point : view.record) {
      page += "<tr>" + Cell(RunName(*point.run)) + Cell(point.run->suite) +
              Cell(point.run->target) + Cell(Outcome(*point.stream)) + "</tr>";
    }
    page += "</table>";
  }
  page +=
      "<h2>Runs</h2><table id=\"runs\"><tr><th>run</th><th>suite</th><th>target</th>"
      "<th>passed</th><th>streams</th></tr>";
  // Passed and total streams get a cell each, where the text report joins them as "3 of 4 passed".
  for (const RunRecord &run : *view.runs) {
    page += "<tr>" + Cell(RunName(run)) + Cell(run.suite) + Cell(run.target) +
            Cell(std::to_string(Passed(run))) + Cell(std::to_string(run.streams.size())) + "</tr>";
  }
  return page + "</table></body></html>\n";
}

}  // namespace framesig::history
