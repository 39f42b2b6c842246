// The JSON report: the run, every frame's result as it comes, then the
// summary. Each frame's object is written as soon as the frame is checked,
// so that a long run needs no memory for the report.
#include "report_json.h"

#include <math.h>

#include "framesig.h"
#include "program/program.h"

namespace framesig::cli {

namespace {

constexpr double kMilliseconds = 1000.0;

// Summary keys of the verdict counts.
const char *CountKey(host::Verdict verdict) {
  // A frame's own verdict member comes straight from VerdictName, so the spelling chosen here
  // applies to the summary key alone.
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
  // Eight hex digits and the terminator take 9 of the 16 bytes. The value becomes a string, not a
  // number, so that leading zeros stay: 0x1a2b with "%08x" gives "00001a2b".
  char text[16];
  snprintf(text, sizeof text, format, value);
  return Json(text);
}

std::string Dump(const Json &value) {
  // An indent of -1 puts the value on one line. The replace handler writes U+FFFD for bytes that
  // are not UTF-8; the default handler would throw and leave the report half written.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char *Mode(const RunInfo &info) {
  // Tested first, so the search option has no effect on the mode of a recording.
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

Json Indices(const std::vector<uint64_t> &entries) {
  // A default Json is null; starting from an array makes an empty list come out as [].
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
  // The aligned flag decides, not the counts: an aligned run with every count at zero still gets
  // an object full of zeros.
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
  // The loop index is both the verdict's enum value and its place in counts, so the enum has to
  // run from 0 without gaps. Two verdicts with the same key would leave only the later count.
  for (int v = 0; v < host::kVerdictCount; ++v) {
    object[CountKey(static_cast<host::Verdict>(v))] = summary.counts[v];
  }
  object["suspicious"] = summary.suspicious;
  object["compared"] = summary.compared;
  // Null says that the number is not known, which a reader must not take for 0.
  object["notReached"] = summary.uncheckedKnown ? Json(summary.unchecked) : Json(nullptr);
  object["failed"] = summary.Failed();
  object["passed"] = summary.Passed();
  // Rounded to whole milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235.
  object["seconds"] = round(summary.seconds * kMilliseconds) / kMilliseconds;
  object["causes"] = CausesObject(summary.diagnosis);
  object["diagnosis"] = summary.diagnosis.paragraph;
  return object;
}

}  // namespace

Json JsonReportHead(const RunInfo &info) {
  Json head;
  head["tool"] = kProgramName;
  head["version"] = kProgramVersion;
  head["command"] = CommandName(info.command);
  head["kind"] = info.kind.option;
  head["referenceKind"] = Text(info.kind.kindName);
  head["reference"] = Text(info.reference);
  head["input"] = Text(info.input);
  head["layout"] = Text(info.layout);
  head["mode"] = Mode(info);
  return head;
}

Json JsonReportFrame(const RunInfo &info, const FrameResult &result) {
  Json frame;
  frame["frame"] = result.frame;
  frame["verdict"] = host::VerdictName(result.verdict);
  frame["status"] = result.status;
  // The kind decides which members a frame has, and a missing value is written as null, so frames
  // of one run share the same keys.
  if (info.kind.kind == VIDEO_CRC_MODE_MISR) {
    frame["misr"] = result.hasSignature ? MisrObject(result.misr) : Json(nullptr);
    frame["suspicious"] = result.suspicion == host::Suspicion::kNone
                              ? Json(nullptr)
                              : Json(host::SuspicionName(result.suspicion));
  } else {
    frame["crc"] = result.hasSignature ? Hex(result.crc, "%08X") : Json(nullptr);
  }
  const host::FrameCause &cause = result.cause;
  // A repeated or extra frame gets a null refIndex even if its cause carries one; its displacement
  // is still written.
  const bool placed =
      cause.hasCause && cause.cause != host::Cause::kRepeat && cause.cause != host::Cause::kExtra;
  frame["cause"] = cause.hasCause ? Json(host::CauseName(cause.cause)) : Json(nullptr);
  frame["refIndex"] = placed && cause.hasRefIndex ? Json(cause.refIndex) : Json(nullptr);
  frame["displacement"] = cause.hasDisplacement ? Json(cause.displacement) : Json(nullptr);
  return frame;
}

// No key here may repeat one from the head or "frames": JsonReport would write it twice, and the
// HTML report's update would overwrite the head's value.
Json JsonReportTail(const RunInfo &info, const Summary &summary) {
  Json tail;
  tail["interrupted"] = summary.interrupted != 0;
  tail["dropped"] = Indices(summary.diagnosis.dropped);
  tail["repeated"] = Indices(summary.diagnosis.repeated);
  tail["firstDivergence"] = DivergenceObject(summary.diagnosis.first);
  tail["summary"] = SummaryObject(summary);
  tail["result"] = Text(OutcomeLine(info, summary));
  tail["error"] = summary.error.empty() ? Json(nullptr) : Text(summary.error);
  return tail;
}

namespace {

// Writes one JSON object by hand, piece by piece: Begin leaves the object and its frames array
// open, Frame adds elements, and End closes both. The calls must come in that order, and the
// output parses only once End has run.
class JsonReport : public ReportSink {
 public:
  explicit JsonReport(FILE *out) : out_(out) {}

  void Begin(const RunInfo &info) override {
    info_ = info;
    fputs("{", out_);
    Members(JsonReportHead(info));
    // The comma needs no test, because the head has always written members before it.
    fputs(",\n  \"frames\": [", out_);
  }

  void Frame(const FrameResult &result) override {
    const std::string frame = Dump(JsonReportFrame(info_, result));
    // The separator goes before each frame except the first, so no comma is left dangling when the
    // run ends, however many frames came.
    fputs(firstFrame_ ? "\n    " : ",\n    ", out_);
    fwrite(frame.data(), 1, frame.size(), out_);
    firstFrame_ = false;
  }

  void End(const Summary &summary) override {
    // Without frames the array closes on its own line as [].
    fputs(firstFrame_ ? "]" : "\n  ]", out_);
    Members(JsonReportTail(info_, summary));
    fputs("\n}\n", out_);
  }

 private:
  // Top-level members, each on a line of its own.
  void Members(const Json &members) {
    // firstMember_ outlives the call: the head's first member gets no comma, while the tail's
    // first one does and so follows the frames array correctly.
    for (const auto &member : members.items()) {
      fprintf(out_, "%s\n  %s: %s", firstMember_ ? "" : ",", Dump(Json(member.key())).c_str(),
              Dump(member.value()).c_str());
      firstMember_ = false;
    }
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
