#include "suite_report.h"

#include "../cli.h"

namespace framesig_suite {

namespace {

constexpr Result kResults[] = {Result::kPass, Result::kFail, Result::kError, Result::kTimeout};

// Verdicts that do not fail a frame.
bool PassingVerdict(const std::string &verdict) {
  return verdict == "match" || verdict == "skipped" || verdict == "recorded";
}

std::string FrameGroup(uint64_t first, uint64_t last, const std::string &verdict) {
  return (first == last ? "frame " + std::to_string(first)
                        : "frames " + std::to_string(first) + "-" + std::to_string(last)) +
         ": " + verdict;
}

bool Expect(bool ok, const std::string &where, const std::string &reason, std::string *error) {
  if (!ok) {
    *error = where + ": " + reason;
  }
  return ok;
}

bool ReadShard(const OrderedJson &json, SuiteReport *report, std::string *error) {
  if (json.is_null()) {
    return true;
  }
  if (!Expect(json.is_object() && json.contains("index") && json.contains("total") &&
                  json["index"].is_number_unsigned() && json["total"].is_number_unsigned(),
              "$.shard", "expected null or {\"index\": K, \"total\": N}", error)) {
    return false;
  }
  report->shard.active = true;
  report->shard.index = json["index"].get<uint64_t>();
  report->shard.total = json["total"].get<uint64_t>();
  return Expect(report->shard.index >= 1 && report->shard.index <= report->shard.total, "$.shard",
                "the index must lie between 1 and the total", error);
}

bool ReadStream(const OrderedJson &json, const std::string &where, StreamOutcome *stream,
                std::string *error) {
  if (!Expect(json.is_object(), where, "expected a stream object", error) ||
      !Expect(json.contains("name") && json["name"].is_string(), where + ".name",
              "expected a string", error) ||
      !Expect(json.contains("result") && json["result"].is_string(), where + ".result",
              "expected a string", error)) {
    return false;
  }
  stream->name = json["name"].get<std::string>();
  bool known = false;
  for (Result result : kResults) {
    if (json["result"].get<std::string>() == ResultName(result)) {
      stream->result = result;
      known = true;
    }
  }
  if (!Expect(known, where + ".result", "expected pass, fail, error or timeout", error)) {
    return false;
  }
  const OrderedJson reason = json.value("reason", OrderedJson());
  const OrderedJson frames = json.value("frames", OrderedJson());
  const OrderedJson seconds = json.value("seconds", OrderedJson());
  if (!Expect(reason.is_null() || reason.is_string(), where + ".reason",
              "expected a string or null", error) ||
      !Expect(frames.is_number_unsigned(), where + ".frames", "expected a count", error) ||
      !Expect(seconds.is_number(), where + ".seconds", "expected a number", error)) {
    return false;
  }
  stream->reason = reason.is_null() ? "" : reason.get<std::string>();
  stream->frames = frames.get<uint64_t>();
  stream->seconds = seconds.get<double>();
  stream->firstDivergence = json.value("firstDivergence", OrderedJson());
  stream->causes = json.value("causes", OrderedJson());
  stream->report = json.value("report", OrderedJson());
  return true;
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
  }
  return "error";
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
    }
  }
  return totals;
}

OrderedJson ToJson(const SuiteReport &report) {
  OrderedJson json;
  json["tool"] = framesig_cli::kProgramName;
  json["version"] = FRAMESIG_VERSION;
  json["suite"] = report.suite;
  json["manifest"] = report.manifest;
  json["shard"] = report.shard.active
                      ? OrderedJson{{"index", report.shard.index}, {"total", report.shard.total}}
                      : OrderedJson();
  json["interrupted"] = report.interrupted;
  const Totals totals = report.Count();
  json["totals"] = {{"streams", totals.streams},
                    {"passed", totals.passed},
                    {"failed", totals.failed},
                    {"errors", totals.errors},
                    {"timeouts", totals.timeouts}};
  json["streams"] = OrderedJson::array();
  for (const StreamOutcome &stream : report.streams) {
    OrderedJson entry;
    entry["name"] = stream.name;
    entry["result"] = ResultName(stream.result);
    entry["reason"] = stream.reason.empty() ? OrderedJson() : OrderedJson(stream.reason);
    entry["frames"] = stream.frames;
    entry["firstDivergence"] = stream.firstDivergence;
    entry["causes"] = stream.causes;
    entry["seconds"] = stream.seconds;
    entry["report"] = stream.report;
    json["streams"].push_back(entry);
  }
  return json;
}

bool FromJson(const OrderedJson &json, SuiteReport *report, std::string *error) {
  *report = SuiteReport();
  if (!Expect(json.is_object() && json.value("tool", "") == framesig_cli::kProgramName &&
                  json.contains("streams"),
              "$", "not a framesig suite report", error) ||
      !Expect(json.contains("suite") && json["suite"].is_string(), "$.suite", "expected a string",
              error) ||
      !Expect(json.contains("manifest") && json["manifest"].is_string(), "$.manifest",
              "expected a string", error) ||
      !Expect(json.value("interrupted", OrderedJson()).is_boolean(), "$.interrupted",
              "expected true or false", error) ||
      !Expect(json["streams"].is_array(), "$.streams", "expected an array", error) ||
      !ReadShard(json.value("shard", OrderedJson()), report, error)) {
    return false;
  }
  report->suite = json["suite"].get<std::string>();
  report->manifest = json["manifest"].get<std::string>();
  report->interrupted = json["interrupted"].get<bool>();
  for (size_t i = 0; i < json["streams"].size(); ++i) {
    StreamOutcome stream;
    if (!ReadStream(json["streams"][i], "$.streams[" + std::to_string(i) + "]", &stream, error)) {
      return false;
    }
    report->streams.push_back(stream);
  }
  return true;
}

std::string DivergenceText(const OrderedJson &firstDivergence) {
  if (!firstDivergence.is_object()) {
    return "-";
  }
  const OrderedJson frame = firstDivergence.value("frame", OrderedJson());
  const OrderedJson ref = firstDivergence.value("refIndex", OrderedJson());
  if (frame.is_null() && ref.is_null()) {
    return "-";
  }
  std::string text = frame.is_number() ? "frame " + frame.dump() : "no frame";
  if (ref.is_number()) {
    text += " (ref " + ref.dump() + ")";
  }
  return text;
}

std::string CausesText(const OrderedJson &causes) {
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

std::vector<std::string> FailingFrames(const OrderedJson &checkReport) {
  std::vector<std::string> groups;
  if (!checkReport.is_object() || !checkReport.contains("frames") ||
      !checkReport["frames"].is_array()) {
    return groups;
  }
  bool open = false;
  uint64_t first = 0, last = 0;
  std::string verdict;
  for (const OrderedJson &frame : checkReport["frames"]) {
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

}  // namespace framesig_suite
