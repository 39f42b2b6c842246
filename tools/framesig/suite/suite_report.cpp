/*
 * Converts suite reports to JSON and back, counts their results and puts parts of them into words.
 * Reading first checks that the document is a suite report with the members it needs, then reads
 * shard, run facts and streams in turn, and stops at the first mismatch with a message that names
 * its place. Several values are written as null when there is nothing to tell, and reading turns
 * null back into the empty default. Totals are written for other readers, but reading ignores
 * them: they are counted anew from the streams.
 */
#include "suite_report.h"

#include "program/program.h"
#include "report/check_report_reader.h"
#include "report/check_report_writer.h"

namespace framesig::suite {

namespace {

// The results ReadResult knows. One that is missing here could still be written by ToJson, but the
// report could not be read back.
constexpr Result kResults[] = {Result::kPass,           Result::kFail,   Result::kError,
                               Result::kTimeout,        Result::kNotRun, Result::kExpectedFail,
                               Result::kUnexpectedPass, Result::kFlaky};

// The flag says whether a member must be present. Required members are read below with
// json["..."], which on a const object needs the key to exist; optional ones go through value() or
// find(). Making a member optional therefore means changing its read as well.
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
    {"page", host::kJsonString, false},
};

const std::vector<host::JsonMember> kRunMembers = {
    {"version", host::kJsonString, true},
    {"host", host::kJsonString, true},
    {"os", host::kJsonString, true},
    {"cpu", host::kJsonString, true},
    {"remote", host::kJsonString | host::kJsonNull, true},
    {"decoders", host::kJsonArray, true},
    {"started", host::kJsonString, true},
    {"seconds", host::kJsonNumber, false},
};

// Null, which FromJson also passes when the member is absent, is no error: the run facts then keep
// their defaults.
bool ReadRun(const host::OrderedJson &json, RunFacts *run, std::string *error) {
  if (json.is_null()) {
    return true;
  }
  if (!host::ExpectType(json, "$.run", host::kJsonObject, error) ||
      !host::ExpectMembers(json, "$.run", kRunMembers, error) ||
      !host::ExpectItems(json["decoders"], "$.run.decoders", host::kJsonString, error)) {
    return false;
  }
  run->version = json["version"].get<std::string>();
  run->host = json["host"].get<std::string>();
  run->os = json["os"].get<std::string>();
  run->cpu = json["cpu"].get<std::string>();
  run->remote = json["remote"].is_null() ? std::string() : json["remote"].get<std::string>();
  run->decoders = json["decoders"].get<std::vector<std::string>>();
  run->started = json["started"].get<std::string>();
  // Optional, unlike the other facts: a report without it reads as 0 seconds.
  run->seconds = json.value("seconds", 0.0);
  return true;
}

host::OrderedJson RunJson(const RunFacts &run) {
  // The start time decides whether there are run facts at all: without it the whole object becomes
  // null, even if other fields are set.
  if (run.started.empty()) {
    return host::OrderedJson();
  }
  host::OrderedJson json;
  json["version"] = run.version;
  json["host"] = run.host;
  json["os"] = run.os;
  json["cpu"] = run.cpu;
  json["remote"] = run.remote.empty() ? host::OrderedJson() : host::OrderedJson(run.remote);
  json["decoders"] = run.decoders;
  json["started"] = run.started;
  json["seconds"] = run.seconds;
  return json;
}

// Checks no type itself: kSuiteMembers has already limited the member to an object or null, so
// FromJson must check the members first. On failure the shard is left partly filled.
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
  // The index counts from 1: 4 of 4 is accepted, 0 of 4 and 5 of 4 are not. A total of 0 is
  // refused too, since no index fits it.
  if (report->shard.index < 1 || report->shard.index > report->shard.total) {
    *error = "$.shard: the index must lie between 1 and the total";
    return false;
  }
  return true;
}

// Compares with what ResultName gives, so the spelling of each result is kept in one place for
// writing and reading.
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

// Fills the outcome as it goes, so after a failure it holds only some of its values; FromJson
// drops it then.
bool ReadStream(const host::OrderedJson &json, const std::string &where, StreamOutcome *stream,
                std::string *error) {
  if (!host::ExpectType(json, where, host::kJsonObject, error) ||
      !host::ExpectMembers(json, where, kStreamMembers, error) ||
      !ReadResult(json["result"].get<std::string>(), host::Member(where, "result"), &stream->result,
                  error)) {
    return false;
  }
  stream->name = json["name"].get<std::string>();
  // A missing reason and a null one both become the empty string, which ToJson writes as null
  // again.
  const host::OrderedJson reason = json.value("reason", host::OrderedJson());
  stream->reason = reason.is_null() ? "" : reason.get<std::string>();
  stream->frames = json["frames"].get<uint64_t>();
  stream->seconds = json["seconds"].get<double>();
  stream->page = json.value("page", std::string());
  if (!host::ReadDivergence(json.value("firstDivergence", host::OrderedJson()),
                            host::Member(where, "firstDivergence"), &stream->firstDivergence,
                            error) ||
      !host::ReadCauseCounts(json.value("causes", host::OrderedJson()),
                             host::Member(where, "causes"), &stream->causes, error)) {
    return false;
  }
  // A stream without a check report is valid, for instance one that was not run; its report then
  // stays unset.
  const auto report = json.find("report");
  if (report == json.end() || report->is_null()) {
    return true;
  }
  host::CheckReport checkReport;
  if (!host::ReadCheckReport(*report, host::Member(where, "report"), &checkReport, error)) {
    return false;
  }
  stream->report = std::move(checkReport);
  return true;
}

}  // namespace

// These words are also the values of "result" in the JSON. Changing one makes reports written
// before the change unreadable.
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
    case Result::kExpectedFail:
      return "expected fail";
    case Result::kUnexpectedPass:
      return "unexpected pass";
    case Result::kFlaky:
      return "flaky";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so that compilers
  // can warn when a new result is not handled.
  return "error";
}

// Frames, seconds and report keep their defaults, as nothing was measured.
StreamOutcome NotRun(const std::string &name, const std::string &reason) {
  StreamOutcome outcome;
  outcome.name = name;
  outcome.result = Result::kNotRun;
  outcome.reason = reason;
  return outcome;
}

// Each stream adds to streams and to the one counter of its result, so those counters sum to
// streams: pass, pass and flaky give streams 3, passed 2, flaky 1.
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
      case Result::kExpectedFail:
        ++totals.expectedFails;
        break;
      case Result::kUnexpectedPass:
        ++totals.unexpectedPasses;
        break;
      case Result::kFlaky:
        ++totals.flaky;
        break;
    }
  }
  return totals;
}

// Has to cover every counter that Count fills; one left out would be missing from the summed
// totals of a merge.
void Totals::Add(const Totals &other) {
  streams += other.streams;
  passed += other.passed;
  failed += other.failed;
  errors += other.errors;
  timeouts += other.timeouts;
  notRun += other.notRun;
  expectedFails += other.expectedFails;
  unexpectedPasses += other.unexpectedPasses;
  flaky += other.flaky;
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
  // Only the flag is stored, not the signal, so a report that is read back cannot tell what
  // interrupted it.
  json["interrupted"] = report.interrupted;
  json["run"] = RunJson(report.run);
  const Totals totals = report.Count();
  json["totals"] = {{"streams", totals.streams},
                    {"passed", totals.passed},
                    {"failed", totals.failed},
                    {"errors", totals.errors},
                    {"timeouts", totals.timeouts},
                    {"notRun", totals.notRun},
                    {"expectedFails", totals.expectedFails},
                    {"unexpectedPasses", totals.unexpectedPasses},
                    {"flaky", totals.flaky}};
  json["streams"] = host::OrderedJson::array();
  for (const StreamOutcome &stream : report.streams) {
    host::OrderedJson entry;
    entry["name"] = stream.name;
    entry["result"] = ResultName(stream.result);
    entry["reason"] =
        stream.reason.empty() ? host::OrderedJson() : host::OrderedJson(stream.reason);
    entry["frames"] = stream.frames;
    entry["firstDivergence"] = host::DivergenceJson(stream.firstDivergence);
    entry["causes"] = host::CauseCountsJson(stream.causes);
    entry["seconds"] = stream.seconds;
    entry["report"] =
        stream.report ? host::CheckReportJson(*stream.report) : host::OrderedJson(nullptr);
    // Left out when there is no page, not written as null: kStreamMembers allows only a string
    // here.
    if (!stream.page.empty()) {
      entry["page"] = stream.page;
    }
    json["streams"].push_back(entry);
  }
  return json;
}

// Resets the report first, so nothing from an earlier use remains. After a failure it may hold
// part of the document and should not be used.
bool FromJson(const host::OrderedJson &json, SuiteReport *report, std::string *error) {
  *report = SuiteReport();
  // is_object comes first because value() throws on anything else. The test for streams gives a
  // framesig document of another kind this plain message instead of a list of missing members.
  if (!json.is_object() || json.value("tool", host::OrderedJson()) != cli::kProgramName ||
      !json.contains("streams")) {
    *error = "$: not a framesig suite report";
    return false;
  }
  if (!host::ExpectMembers(json, "$", kSuiteMembers, error) ||
      !host::ExpectItems(json["filter"], "$.filter", host::kJsonString, error) ||
      !ReadShard(json.value("shard", host::OrderedJson()), report, error) ||
      !ReadRun(json.value("run", host::OrderedJson()), &report->run, error)) {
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

// Frame 12 with reference 10 gives "frame 12 (ref 10)"; a reference alone gives "no frame (ref
// 10)"; with neither the text is "-".
std::string DivergenceText(const std::optional<host::ReportedDivergence> &firstDivergence) {
  if (!firstDivergence || (!firstDivergence->frame && !firstDivergence->refIndex)) {
    return "-";
  }
  std::string text =
      firstDivergence->frame ? "frame " + std::to_string(*firstDivergence->frame) : "no frame";
  if (firstDivergence->refIndex) {
    text += " (ref " + std::to_string(*firstDivergence->refIndex) + ")";
  }
  return text;
}

// Lists the causes in the order of their enum values, which are also the indexes of the counts.
// Matches are skipped, so counts that hold nothing else give "-", the same as no counts at all.
std::string CausesText(const std::optional<host::CauseCounts> &causes) {
  if (!causes) {
    return "-";
  }
  std::string text;
  for (int c = 0; c < host::kCauseCount; ++c) {
    const host::Cause cause = static_cast<host::Cause>(c);
    if (cause != host::Cause::kMatch && (*causes)[c] != 0) {
      text += (text.empty() ? "" : ", ") + std::string(host::CauseName(cause)) + " " +
              std::to_string((*causes)[c]);
    }
  }
  return text.empty() ? "-" : text;
}

// The last line may stand for several faults: with moreFaults at 3 it reads "3 more faults". The
// number of lines is therefore not the number of faults.
std::vector<std::string> FaultLines(const host::CheckReport &checkReport) {
  std::vector<std::string> lines = checkReport.end.faults;
  if (checkReport.end.moreFaults != 0) {
    lines.push_back(std::to_string(checkReport.end.moreFaults) + " more faults");
  }
  return lines;
}

}  // namespace framesig::suite
