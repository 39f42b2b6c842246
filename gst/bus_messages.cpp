#include "bus_messages.h"

#include "frame_cause.h"

namespace framesig_gst {

namespace {

using framesig_cli::Verdict;

// A verdict's name as a field name: structure fields carry no blanks.
std::string FieldName(Verdict verdict) {
  std::string name = framesig_cli::VerdictName(verdict);
  for (char &c : name) {
    c = c == ' ' ? '-' : c;
  }
  return name;
}

}  // namespace

GstStructure *FrameStructure(uint64_t frame, GstClockTime pts, const FrameOutcome &outcome) {
  GstStructure *s = gst_structure_new(
      kFrameMessage, "frame", G_TYPE_UINT64, static_cast<guint64>(frame), "pts", G_TYPE_UINT64,
      static_cast<guint64>(pts), "signature", G_TYPE_STRING, outcome.signature.c_str(), "verdict",
      G_TYPE_STRING, framesig_cli::VerdictName(outcome.verdict), "cause", G_TYPE_STRING,
      FrameCause(outcome), "status", G_TYPE_INT, static_cast<gint>(outcome.status), "passed",
      G_TYPE_BOOLEAN, outcome.Failed() ? FALSE : TRUE, nullptr);
  if (!outcome.reason.empty()) {
    gst_structure_set(s, "reason", G_TYPE_STRING, outcome.reason.c_str(), nullptr);
  }
  if (!outcome.suspicion.empty()) {
    gst_structure_set(s, "suspicious", G_TYPE_STRING, outcome.suspicion.c_str(), nullptr);
  }
  return s;
}

bool StreamEnd::Passed() const {
  // A stream that showed no frame proved nothing.
  return counts.frames > 0 && counts.failures == 0 && (!unreachedKnown || unreached == 0);
}

std::string StreamEnd::Result() const {
  if (Passed()) {
    return "PASS";
  }
  if (counts.frames == 0) {
    return "FAIL (no frame reached the sink)";
  }
  std::string result = "FAIL (" + std::to_string(counts.failures) + " of " +
                       std::to_string(counts.frames) + " frames failed";
  if (unreachedKnown && unreached != 0) {
    result += ", " + std::to_string(unreached) + " reference entries not reached";
  }
  return result + ")";
}

GstStructure *SummaryStructure(const StreamEnd &end) {
  const RunCounts &counts = end.counts;
  GstStructure *s = gst_structure_new(
      kSummaryMessage, "frames", G_TYPE_UINT64, static_cast<guint64>(counts.frames), "failures",
      G_TYPE_UINT64, static_cast<guint64>(counts.failures), "copies", G_TYPE_UINT64,
      static_cast<guint64>(counts.copies), "not-reached", G_TYPE_UINT64,
      static_cast<guint64>(end.unreachedKnown ? end.unreached : 0), nullptr);
  for (int v = 0; v < framesig_cli::kVerdictCount; ++v) {
    const Verdict verdict = static_cast<Verdict>(v);
    gst_structure_set(s, FieldName(verdict).c_str(), G_TYPE_UINT64,
                      static_cast<guint64>(counts.Count(verdict)), nullptr);
  }
  if (end.misr) {
    gst_structure_set(s, "suspicious", G_TYPE_UINT64, static_cast<guint64>(counts.suspicious),
                      nullptr);
  }
  gst_structure_set(s, "passed", G_TYPE_BOOLEAN, end.Passed() ? TRUE : FALSE, "result",
                    G_TYPE_STRING, end.Result().c_str(), nullptr);
  return s;
}

}  // namespace framesig_gst
