/*
 * Turns a check report into JSON, either as text streamed to a FILE or as one value in memory.
 * RunJson, FrameJson and EndJson build the parts for both routes, so the two carry the same
 * members in the same order. When streaming, Begin comes first, then Frame for each frame, then
 * End, once each at either side. Begin keeps the kind that decides which members the later calls
 * write, and the two first flags carry the comma state from call to call.
 */
#include "report/check_report_writer.h"

#include "checker/kind.h"

namespace framesig::host {

namespace {

// The longest result here is eight digits and the terminator, which fits the buffer. The formats
// pad with zeros: 255 gives "000000ff" with %08x and "000000FF" with %08X.
std::string Hex(uint32_t value, const char *format) {
  char text[16];
  snprintf(text, sizeof text, format, value);
  return text;
}

std::string Dump(const OrderedJson &value) {
  // An indent of -1 keeps the value on one line, which the one-line frames rely on. The replace
  // handler matters because the default one throws on invalid UTF-8.
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

template <typename T>
OrderedJson OrNull(const std::optional<T> &value) {
  // Tests whether a value is held, not what it is: an optional holding 0 is written as 0, not
  // null.
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson MisrJson(const MisrSignature &s) {
  OrderedJson misr;
  misr["dpbLuma"] = Hex(s.dpbLuma, "%08x");
  misr["dpbChroma"] = Hex(s.dpbChroma, "%08x");
  misr["opbLuma"] = Hex(s.opbLuma, "%08x");
  misr["opbChroma"] = Hex(s.opbChroma, "%08x");
  return misr;
}

OrderedJson RunJson(const CheckReport::Run &run) {
  OrderedJson object;
  object["tool"] = run.tool;
  object["version"] = run.version;
  object["command"] = run.command;
  object["kind"] = KindOption(run.kind);
  object["referenceKind"] = run.referenceKind;
  object["reference"] = run.reference;
  object["input"] = run.input;
  object["layout"] = run.layout;
  object["mode"] = run.mode;
  return object;
}

// Writes one form of signature by kind. A value the frame lacks becomes null, so frames of one
// kind have the same members, except for bands, which is left out when absent. Insertion order is
// the order in the text.
OrderedJson FrameJson(uint32_t kind, const CheckReport::Frame &frame) {
  OrderedJson object;
  object["frame"] = frame.frame;
  object["verdict"] = VerdictName(frame.verdict);
  object["status"] = frame.status;
  if (kind == VIDEO_CRC_MODE_MISR) {
    object["misr"] = frame.misr ? MisrJson(*frame.misr) : OrderedJson(nullptr);
    object["suspicious"] = frame.suspicion == Suspicion::kNone
                               ? OrderedJson(nullptr)
                               : OrderedJson(SuspicionName(frame.suspicion));
  } else if (kind == kMd5Kind) {
    object["md5"] = frame.md5 ? OrderedJson(*frame.md5) : OrderedJson(nullptr);
  } else {
    object["crc"] = frame.crc ? OrderedJson(Hex(*frame.crc, "%08X")) : OrderedJson(nullptr);
  }
  object["cause"] = frame.cause ? OrderedJson(CauseName(*frame.cause)) : OrderedJson(nullptr);
  object["refIndex"] = OrNull(frame.refIndex);
  object["displacement"] = OrNull(frame.displacement);
  if (kind == VIDEO_CRC_MODE_MISR) {
    object["expectedMisr"] =
        frame.expectedMisr ? MisrJson(*frame.expectedMisr) : OrderedJson(nullptr);
  } else {
    object["expected"] =
        frame.expected ? OrderedJson(Hex(*frame.expected, "%08X")) : OrderedJson(nullptr);
  }
  if (frame.bands) {
    object["bands"] = *frame.bands;
  }
  return object;
}

OrderedJson SummaryJson(const CheckReport::Summary &summary) {
  OrderedJson object;
  object["frames"] = summary.frames;
  object["matched"] = summary.matched;
  object["failed"] = summary.failed;
  object["suspicious"] = summary.suspicious;
  object["compared"] = summary.compared;
  object["notReached"] = OrNull(summary.notReached);
  object["passed"] = summary.passed;
  object["seconds"] = summary.seconds;
  object["causes"] = CauseCountsJson(summary.causes);
  object["diagnosis"] = summary.diagnosis;
  if (summary.hint) {
    object["hint"] = *summary.hint;
  }
  // The reference points into object, whose ordered storage may move when a member is added, so
  // nothing may be added to object after this line. The failed count inside library is separate
  // from the one above.
  OrderedJson &library = object[kLibraryStatusesKey];
  for (int v = 0; v < kVerdictCount; ++v) {
    library[VerdictCountKey(static_cast<Verdict>(v))] = summary.counts[v];
  }
  library["failed"] = summary.libraryFailed;
  return object;
}

OrderedJson EndJson(uint32_t kind, const CheckReport::End &end) {
  OrderedJson object;
  object["interrupted"] = end.interrupted;
  object["dropped"] = end.dropped;
  object["repeated"] = end.repeated;
  object["firstDivergence"] = DivergenceJson(end.firstDivergence);
  object["faults"] = end.faults;
  object["moreFaults"] = end.moreFaults;
  object["summary"] = SummaryJson(end.summary);
  // The stream digests appear for the MD5 kind only, as null when there is none; other kinds do
  // not have the members at all.
  if (kind == kMd5Kind) {
    object["streamMd5"] = OrNull(end.streamMd5);
    object["expectedStreamMd5"] = OrNull(end.expectedStreamMd5);
  }
  object["result"] = end.result;
  object["error"] = OrNull(end.error);
  return object;
}

}  // namespace

void CheckReportWriter::Begin(const CheckReport::Run &run) {
  // Must be set before the first Frame, since FrameJson and EndJson choose their members by it.
  kind_ = run.kind;
  fputs("{", out_);
  const OrderedJson members = RunJson(run);
  for (const auto &member : members.items()) {
    Member(member.key(), member.value());
  }
  // The array is opened by hand because its frames are not known yet. The leading comma is right
  // because RunJson always gives members to write before it.
  fputs(",\n  \"frames\": [", out_);
}

void CheckReportWriter::Frame(const CheckReport::Frame &frame) {
  const std::string line = Dump(FrameJson(kind_, frame));
  // The separator goes before a frame, not after it, so no frame needs to know whether another
  // follows.
  fputs(firstFrame_ ? "\n    " : ",\n    ", out_);
  fwrite(line.data(), 1, line.size(), out_);
  firstFrame_ = false;
}

void CheckReportWriter::End(const CheckReport::End &end) {
  // With no frames the array closes on the same line, as "[]"; otherwise the bracket gets its own
  // line. firstMember_ is false since Begin, so the first member written here starts with the
  // comma that follows the array.
  fputs(firstFrame_ ? "]" : "\n  ]", out_);
  const OrderedJson members = EndJson(kind_, end);
  for (const auto &member : members.items()) {
    Member(member.key(), member.value());
  }
  fputs("\n}\n", out_);
}

void CheckReportWriter::Member(const std::string &key, const OrderedJson &value) {
  // Dumping the key as a JSON string gives it its quotes and escapes. Both dumped strings live
  // until the call returns, so their c_str() pointers stay valid.
  fprintf(out_, "%s\n  %s: %s", firstMember_ ? "" : ",", Dump(OrderedJson(key)).c_str(),
          Dump(value).c_str());
  firstMember_ = false;
}

OrderedJson CheckReportJson(const CheckReport &report) {
  OrderedJson object = RunJson(report.run);
  // The frames are filled in before the end members are added, because adding a member to object
  // may move its storage and leave this reference dangling.
  OrderedJson &frames = object["frames"] = OrderedJson::array();
  for (const CheckReport::Frame &frame : report.frames) {
    frames.push_back(FrameJson(report.run.kind, frame));
  }
  const OrderedJson end = EndJson(report.run.kind, report.end);
  for (const auto &member : end.items()) {
    object[member.key()] = member.value();
  }
  return object;
}

// Null means no divergence was recorded; one that was recorded is an object, even if its frame or
// refIndex is null.
OrderedJson DivergenceJson(const std::optional<ReportedDivergence> &divergence) {
  if (!divergence) {
    return OrderedJson(nullptr);
  }
  OrderedJson object;
  object["frame"] = OrNull(divergence->frame);
  object["refIndex"] = OrNull(divergence->refIndex);
  return object;
}

OrderedJson CauseCountsJson(const std::optional<CauseCounts> &causes) {
  if (!causes) {
    return OrderedJson(nullptr);
  }
  OrderedJson object;
  // Causes with a count of 0 are written too, so a reader can tell a zero from counts that were
  // not taken, which give null.
  for (int c = 0; c < kCauseCount; ++c) {
    object[CauseName(static_cast<Cause>(c))] = (*causes)[c];
  }
  return object;
}

}  // namespace framesig::host
