// The JSON report: the run, every frame's result as it comes, then the
// summary. Each frame's object is written as soon as the frame is checked,
// so that a long run needs no memory for the report.
#include <math.h>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "framesig.h"
#include "report.h"

namespace framesig::cli {

namespace {

// Members keep the order they are added in.
using Json = nlohmann::ordered_json;

constexpr double kMilliseconds = 1000.0;

// Summary keys of the verdict counts.
const char *CountKey(host::Verdict verdict) {
  switch (verdict) {
    case host::Verdict::kReferenceEnded:
      return "referenceEnded";
    default:
      break;
  }
  return host::VerdictName(verdict);
}

Json Text(const std::string &text) {
  return Json(host::ValidUtf8(text));
}

Json Hex(uint32_t value, const char *format) {
  char text[16];
  snprintf(text, sizeof text, format, value);
  return Json(text);
}

std::string Dump(const Json &value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char *Mode(const RunInfo &info) {
  if (info.command == Command::kRecord) {
    return "record";
  }
  return info.search ? "search" : "sequential";
}

Json MisrObject(const host::MisrSignature &s) {
  Json misr;
  misr["dpbLuma"] = Hex(s.dpbLuma, "%08x");
  misr["dpbChroma"] = Hex(s.dpbChroma, "%08x");
  misr["opbLuma"] = Hex(s.opbLuma, "%08x");
  misr["opbChroma"] = Hex(s.opbChroma, "%08x");
  return misr;
}

Json FrameObject(const RunInfo &info, const FrameResult &result) {
  Json frame;
  frame["frame"] = result.frame;
  frame["verdict"] = host::VerdictName(result.verdict);
  frame["status"] = result.status;
  if (info.kind.kind == VIDEO_CRC_MODE_MISR) {
    frame["misr"] = result.hasSignature ? MisrObject(result.misr) : Json(nullptr);
    frame["suspicious"] = result.suspicion == host::Suspicion::kNone
                              ? Json(nullptr)
                              : Json(host::SuspicionName(result.suspicion));
  } else {
    frame["crc"] = result.hasSignature ? Hex(result.crc, "%08X") : Json(nullptr);
  }
  const host::FrameCause &cause = result.cause;
  const bool placed =
      cause.hasCause && cause.cause != host::Cause::kRepeat && cause.cause != host::Cause::kExtra;
  frame["cause"] = cause.hasCause ? Json(host::CauseName(cause.cause)) : Json(nullptr);
  frame["refIndex"] = placed && cause.hasRefIndex ? Json(cause.refIndex) : Json(nullptr);
  frame["displacement"] = cause.hasDisplacement ? Json(cause.displacement) : Json(nullptr);
  return frame;
}

Json Indices(const std::vector<uint64_t> &entries) {
  Json list = Json::array();
  for (uint64_t entry : entries) {
    list.push_back(entry);
  }
  return list;
}

Json DivergenceObject(const host::Divergence &first) {
  Json object;
  object["frame"] = first.found && first.hasFrame ? Json(first.frame) : Json(nullptr);
  object["refIndex"] = first.found && first.hasRefIndex ? Json(first.refIndex) : Json(nullptr);
  return object;
}

// The count of every cause; null where no frame has a cause.
Json CausesObject(const DiagnosisSummary &diagnosis) {
  if (!diagnosis.aligned) {
    return Json(nullptr);
  }
  Json object;
  for (int c = 0; c < host::kCauseCount; ++c) {
    object[host::CauseName(static_cast<host::Cause>(c))] = diagnosis.causes[c];
  }
  return object;
}

Json SummaryObject(const Summary &summary) {
  Json object;
  object["frames"] = summary.frames;
  for (int v = 0; v < host::kVerdictCount; ++v) {
    object[CountKey(static_cast<host::Verdict>(v))] = summary.counts[v];
  }
  object["suspicious"] = summary.suspicious;
  object["compared"] = summary.compared;
  object["notReached"] = summary.uncheckedKnown ? Json(summary.unchecked) : Json(nullptr);
  object["failed"] = summary.Failed();
  object["passed"] = summary.Passed();
  object["seconds"] = round(summary.seconds * kMilliseconds) / kMilliseconds;
  object["causes"] = CausesObject(summary.diagnosis);
  object["diagnosis"] = summary.diagnosis.paragraph;
  return object;
}

class JsonReport : public ReportSink {
 public:
  explicit JsonReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override {
    info_ = info;
    fputs("{", out_);
    Member("tool", Json(kProgramName));
    Member("version", Json(FRAMESIG_VERSION));
    Member("command", Json(CommandName(info.command)));
    Member("kind", Json(info.kind.option));
    Member("referenceKind", Text(info.kind.kindName));
    Member("reference", Text(info.reference));
    Member("input", Text(info.input));
    Member("layout", Text(info.layout));
    Member("mode", Json(Mode(info)));
    fputs(",\n  \"frames\": [", out_);
  }

  void Frame(const FrameResult &result) override {
    fprintf(out_, "%s\n    %s", firstFrame_ ? "" : ",", Dump(FrameObject(info_, result)).c_str());
    firstFrame_ = false;
  }

  void End(const Summary &summary) override {
    fputs(firstFrame_ ? "]" : "\n  ]", out_);
    Member("interrupted", Json(summary.interrupted != 0));
    Member("dropped", Indices(summary.diagnosis.dropped));
    Member("repeated", Indices(summary.diagnosis.repeated));
    Member("firstDivergence", DivergenceObject(summary.diagnosis.first));
    Member("summary", SummaryObject(summary));
    Member("result", Text(OutcomeLine(info_, summary)));
    Member("error", summary.error.empty() ? Json(nullptr) : Text(summary.error));
    fputs("\n}\n", out_);
  }

 private:
  // One top-level member, on a line of its own.
  void Member(const char *key, const Json &value) {
    fprintf(out_, "%s\n  %s: %s", firstMember_ ? "" : ",", Dump(Json(key)).c_str(),
            Dump(value).c_str());
    firstMember_ = false;
  }

  FILE *out_;
  RunInfo info_;
  bool firstMember_ = true;
  bool firstFrame_ = true;
};

}  // namespace

std::unique_ptr<ReportSink> MakeJsonReport(FILE *out) {
  return std::unique_ptr<ReportSink>(new JsonReport(out));
}

}  // namespace framesig::cli
