/*
 * Turns the stored runs into findings. Analyse() groups the results into one series per suite,
 * target and stream, in the order of runs, then reads each series for its latest state and its
 * number of changes. Points hold pointers into the caller's runs, so that vector must outlive the
 * findings and stay unmodified.
 */
#include "history_analysis.h"

#include <map>
#include <tuple>

namespace framesig::history {

namespace {

constexpr const char kPass[] = "pass";
constexpr const char kNotRun[] = "not run";
constexpr size_t kFlakyChanges = 2;

bool Passes(const Point &point) {
  return point.stream->result == kPass;
}

}  // namespace

size_t Passed(const RunRecord &run) {
  size_t passed = 0;
  for (const StreamRecord &stream : run.streams) {
    passed += stream.result == kPass ? 1 : 0;
  }
  return passed;
}

Findings Analyse(const std::vector<RunRecord> &runs) {
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, std::vector<Point>> series;
  for (const RunRecord &run : runs) {
    for (const StreamRecord &stream : run.streams) {
      // Skipped results leave no gap: pass, not run, fail reads as pass, fail.
      if (stream.result != kNotRun) {
        series[Key(run.suite, run.target, stream.name)].push_back({&run, &stream});
      }
    }
  }
  Findings findings;
  for (const auto &[key, points] : series) {
    const auto &[suite, target, name] = key;
    const Point &latest = points.back();
    size_t changes = 0;
    std::vector<std::string> results;
    for (size_t i = 0; i < points.size(); ++i) {
      results.push_back(points[i].stream->result);
      // Two different failures in a row are no change. Pass, fail, pass counts 2, so that stream
      // is flaky and also a fix.
      if (i > 0 && Passes(points[i]) != Passes(points[i - 1])) {
        ++changes;
      }
    }
    if (!Passes(latest)) {
      // Searches back for the last pass. The latest point does not pass, so i + 1 always exists; a
      // stream that never passed is no regression.
      for (size_t i = points.size(); i-- > 0;) {
        if (Passes(points[i])) {
          findings.regressions.push_back({suite, target, name, points[i], points[i + 1], latest});
          break;
        }
      }
    } else if (points.size() >= 2 && !Passes(points[points.size() - 2])) {
      findings.fixes.push_back({suite, target, name, points[points.size() - 2], latest, latest});
    }
    if (changes >= kFlakyChanges) {
      findings.flaky.push_back({suite, target, name, changes, results});
    }
  }
  return findings;
}

// Matches by name alone, so suites and targets mix here, and results of "not run" are kept.
std::vector<Point> RecordOf(const std::vector<RunRecord> &runs, const std::string &name) {
  std::vector<Point> record;
  for (const RunRecord &run : runs) {
    for (const StreamRecord &stream : run.streams) {
      if (stream.name == name) {
        record.push_back({&run, &stream});
      }
    }
  }
  return record;
}

}  // namespace framesig::history
