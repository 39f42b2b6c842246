#include "suite_report.h"

#include "program/program.h"
#include "report/check_report_shape.h"

namespace framesig::suite {

namespace {

constexpr Result kResults[] = {Result::kPass, Result::kFail, Result::kError, Result::kTimeout,
                               Result::kNotRun};

// Verdicts that do not fail a frame.
bool PassingVerdict(const std::string &verdict) {
  return verdict == "match" || verdict == "skipped" || verdict == "recorded";
}

std::string FrameGroup(uint64_t first, uint64_t last, const std::string &verdict) {
  return (first == last ? "frame " + std::to_string(first)
                        : "frames " + std::to_string(first) + "-" + std::to_string(last)) +
         ": " + verdict;
}

const std::vector<host::JsonMember> kSuiteMembers = {
    {"suite", host::kJsonString, true},
    {"manifest", host::kJsonString, true},
    {"shard", host::kJsonObject | host::kJsonNull, false},
    {"filter", host::kJsonArray, true},
    {"interrupted", host::kJsonBool, true},
    {"streams", host::kJsonArray, true},
};

const std::vector<host::JsonMember> kShardMembers = {
    {"index", host::kJsonCount, true},
    {"total", host::kJsonCount, true},
};

const std::vector<host::JsonMember> kStreamMembers = {
    {"name", host::kJsonString, true},
    {"result", host::kJsonString, true},
    {"reason", host::kJsonString | host::kJsonNull, false},
    {"frames", host::kJsonCount, true},
    {"seconds", host::kJsonNumber, true},
    {"report", host::kJsonObject | host::kJsonNull, false},
};

bool ReadShard(const host::OrderedJson &json, SuiteReport *report, std::string *error) {
  if (json.is_null()) {
    return true;
  }
  if (!host::ExpectMembers(json, "$.shard", kShardMembers, error)) {
    return false;
  }
  report->shard.active = true;
  report->shard.index = json["index"].get<uint64_t>();
  report->shard.total = json["total"].get<uint64_t>();
  if (report->shard.total > kMaxShardTotal) {
    *error = "$.shard.total: expected at most " + std::to_string(kMaxShardTotal) + " shards";
    return false;
  }
  if (report->shard.index < 1 || report->shard.index > report->shard.total) {
    *error = "$.shard: the index must lie between 1 and the total";
    return false;
  }
  return true;
}

bool ReadResult(const std::string &name, const std::string &where, Result *result,
                std::string *error) {
  for (Result known : kResults) {
    if (name == ResultName(known)) {
      *result = known;
      return true;
    }
  }
  *error = where + ": expected pass, fail, error, timeout or not run";
  return false;
}

bool ReadStream(const host::OrderedJson &json, const std::string &where, StreamOutcome *stream,
                std::string *error) {
  if (!host::ExpectType(json, where, host::kJsonObject, error) ||
      !host::ExpectMembers(json, where, kStreamMembers, error) ||
      !ReadResult(json["result"].get<std::string>(), host::Member(where, "result"), &stream->result,
                  error)) {
    return false;
  }
  stream->name = json["name"].get<std::string>();
  const host::OrderedJson reason = json.value("reason", host::OrderedJson());
  stream->reason = reason.is_null() ? "" : reason.get<std::string>();
  stream->frames = json["frames"].get<uint64_t>();
  stream->seconds = json["seconds"].get<double>();
  stream->firstDivergence = json.value("firstDivergence", host::OrderedJson());
  stream->causes = json.value("causes", host::OrderedJson());
  stream->report = json.value("report", host::OrderedJson());
  return host::ExpectDivergence(stream->firstDivergence, host::Member(where, "firstDivergence"),
                                error) &&
         host::ExpectCauses(stream->causes, host::Member(where, "causes"), error) &&
         (stream->report.is_null() ||
          host::ExpectCheckReport(stream->report, host::Member(where, "report"), error));
}

}  // namespace

const char *ResultName(Result result) {
  switch (result) {
    case Result::kPass:
      return "pass";
    case Result::kFail:
      return "fail";
    case Result::kError:
      return "error";
    case Result::kTimeout:
      return "timeout";
    case Result::kNotRun:
      return "not run";
  }
  return "error";
}

StreamOutcome NotRun(const std::string &name, const std::string &reason) {
  StreamOutcome outcome;
  outcome.name = name;
  outcome.result = Result::kNotRun;
  outcome.reason = reason;
  return outcome;
}

Totals SuiteReport::Count() const {
  Totals totals;
  for (const StreamOutcome &stream : streams) {
    ++totals.streams;
    switch (stream.result) {
      case Result::kPass:
        ++totals.passed;
        break;
      case Result::kFail:
        ++totals.failed;
        break;
      case Result::kError:
        ++totals.errors;
        break;
      case Result::kTimeout:
        ++totals.timeouts;
        break;
      case Result::kNotRun:
        ++totals.notRun;
        break;
    }
  }
  return totals;
}

void Totals::Add(const Totals &other) {
  streams += other.streams;
  passed += other.passed;
  failed += other.failed;
  errors += other.errors;
  timeouts += other.timeouts;
  notRun += other.notRun;
}

host::OrderedJson ToJson(const SuiteReport &report) {
  host::OrderedJson json;
  json["tool"] = cli::kProgramName;
  json["version"] = cli::kProgramVersion;
  json["suite"] = report.suite;
  json["manifest"] = report.manifest;
  json["shard"] = report.shard.active ? host::OrderedJson{{"index", report.shard.index},
                                                          {"total", report.shard.total}}
                                      : host::OrderedJson();
  json["filter"] = report.filters;
  json["interrupted"] = report.interrupted;
  const Totals totals = report.Count();
  json["totals"] = {{"streams", totals.streams},   {"passed", totals.passed},
                    {"failed", totals.failed},     {"errors", totals.errors},
                    {"timeouts", totals.timeouts}, {"notRun", totals.notRun}};
  json["streams"] = host::OrderedJson::array();
  for (const StreamOutcome &stream : report.streams) {
    host::OrderedJson entry;
    entry["name"] = stream.name;
    entry["result"] = ResultName(stream.result);
    entry["reason"] =
        stream.reason.empty() ? host::OrderedJson() : host::OrderedJson(stream.reason);
    entry["frames"] = stream.frames;
    entry["firstDivergence"] = stream.firstDivergence;
    entry["causes"] = stream.causes;
    entry["seconds"] = stream.seconds;
    entry["report"] = stream.report;
    json["streams"].push_back(entry);
  }
  return json;
}

bool FromJson(const host::OrderedJson &json, SuiteReport *report, std::string *error) {
  *report = SuiteReport();
  if (!json.is_object() || json.value("tool", host::OrderedJson()) != cli::kProgramName ||
      !json.contains("streams")) {
    *error = "$: not a framesig suite report";
    return false;
  }
  if (!host::ExpectMembers(json, "$", kSuiteMembers, error) ||
      !host::ExpectItems(json["filter"], "$.filter", host::kJsonString, error) ||
      !ReadShard(json.value("shard", host::OrderedJson()), report, error)) {
    return false;
  }
  report->suite = json["suite"].get<std::string>();
  report->manifest = json["manifest"].get<std::string>();
  report->filters = json["filter"].get<std::vector<std::string>>();
  report->interrupted = json["interrupted"].get<bool>();
  const host::OrderedJson &streams = json["streams"];
  for (size_t i = 0; i < streams.size(); ++i) {
    StreamOutcome stream;
    if (!ReadStream(streams[i], host::Element("$.streams", i), &stream, error)) {
      return false;
    }
    report->streams.push_back(stream);
  }
  return true;
}

std::string DivergenceText(const host::OrderedJson &firstDivergence) {
  if (!firstDivergence.is_object()) {
    return "-";
  }
  const host::OrderedJson frame = firstDivergence.value("frame", host::OrderedJson());
  const host::OrderedJson ref = firstDivergence.value("refIndex", host::OrderedJson());
  if (frame.is_null() && ref.is_null()) {
    return "-";
  }
  std::string text = frame.is_number() ? "frame " + frame.dump() : "no frame";
  if (ref.is_number()) {
    text += " (ref " + ref.dump() + ")";
  }
  return text;
}

std::string CausesText(const host::OrderedJson &causes) {
  if (!causes.is_object()) {
    return "-";
  }
  std::string text;
  for (auto it = causes.begin(); it != causes.end(); ++it) {
    if (it.key() != "match" && it.value().is_number() && it.value().get<double>() != 0) {
      text += (text.empty() ? "" : ", ") + it.key() + " " + it.value().dump();
    }
  }
  return text.empty() ? "-" : text;
}

std::vector<std::string> FailingFrames(const host::OrderedJson &checkReport) {
  std::vector<std::string> groups;
  if (!checkReport.is_object() || !checkReport.contains("frames") ||
      !checkReport["frames"].is_array()) {
    return groups;
  }
  bool open = false;
  uint64_t first = 0, last = 0;
  std::string verdict;
  for (const host::OrderedJson &frame : checkReport["frames"]) {
    const std::string v = frame.value("verdict", "");
    const uint64_t n = frame.value("frame", uint64_t{0});
    if (open && (v != verdict || n != last + 1)) {
      groups.push_back(FrameGroup(first, last, verdict));
      open = false;
    }
    if (PassingVerdict(v)) {
      continue;
    }
    if (!open) {
      open = true;
      first = n;
      verdict = v;
    }
    last = n;
  }
  if (open) {
    groups.push_back(FrameGroup(first, last, verdict));
  }
  return groups;
}

}  // namespace framesig::suite
