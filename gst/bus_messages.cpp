/*
 * Turns the sink's result for one frame, and its totals at the end of the stream, into the
 * structures that go out as element messages. Both builders first set the fields their message
 * always has, then add the optional ones, so a receiver must test for those before reading them.
 * Nothing is posted or kept here; the caller owns the returned structure. Every number passed to a
 * varargs call is cast to the exact type its GType names, since the compiler converts nothing
 * there.
 */
#include "bus_messages.h"

namespace framesig::gst {

namespace {

using host::Verdict;

// A verdict's name as a field name: structure fields carry no blanks.
std::string FieldName(host::Verdict verdict) {
  std::string name = host::VerdictName(verdict);
  for (char &c : name) {
    // Edits a copy, so the verdict's name elsewhere keeps its blanks.
    c = c == ' ' ? '-' : c;
  }
  return name;
}

void SetCause(GstStructure *s, const host::FrameCause &cause) {
  // Without a cause none of the fields below appear.
  if (!cause.hasCause) {
    return;
  }
  using host::Cause;
  gst_structure_set(s, "cause", G_TYPE_STRING, host::CauseName(cause.cause), nullptr);
  // A repeat and an extra frame have no place in the reference.
  if (cause.hasRefIndex && cause.cause != host::Cause::kRepeat &&
      cause.cause != host::Cause::kExtra) {
    gst_structure_set(s, "ref-index", G_TYPE_UINT64, static_cast<guint64>(cause.refIndex), nullptr);
  }
  if (cause.hasDisplacement) {
    gst_structure_set(s, "displacement", G_TYPE_INT64, static_cast<gint64>(cause.displacement),
                      nullptr);
  }
  if (cause.cause == host::Cause::kRepeat) {
    gst_structure_set(s, "repeat-of", G_TYPE_UINT64, static_cast<guint64>(cause.repeatOf), nullptr);
  }
}

void SetIndices(GstStructure *s, const char *field, const std::vector<uint64_t> &indices) {
  GValue array = G_VALUE_INIT;
  // The size only reserves room: the array starts empty and grows by the appends. An empty list
  // still gives the field, with an empty array.
  gst_value_array_init(&array, static_cast<guint>(indices.size()));
  for (uint64_t index : indices) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_UINT64);
    g_value_set_uint64(&value, index);
    // The array takes over the value's contents, so the value is not unset here.
    gst_value_array_append_and_take_value(&array, &value);
  }
  // The structure now owns the array; unsetting it as well would free it twice.
  gst_structure_take_value(s, field, &array);
}

void SetDiagnosis(GstStructure *s, const host::CauseSummary &diagnosis) {
  if (!diagnosis.aligned && !diagnosis.searched) {
    return;
  }
  gst_structure_set(s, "diagnosis", G_TYPE_STRING, diagnosis.paragraph.c_str(), nullptr);
  SetIndices(s, "dropped", diagnosis.dropped);
  // A search reports repeats and stops here, without the counts per cause.
  if (diagnosis.searched) {
    SetIndices(s, "repeated", diagnosis.repeated);
    return;
  }
  // The number serves both as the enumerator and as the index into causes, so the enumerators must
  // run from 0 without gaps.
  for (int c = 0; c < host::kCauseCount; ++c) {
    const std::string field = std::string("cause-") + host::CauseName(static_cast<host::Cause>(c));
    gst_structure_set(s, field.c_str(), G_TYPE_UINT64, static_cast<guint64>(diagnosis.causes[c]),
                      nullptr);
  }
}

}  // namespace

GstStructure *FrameStructure(const HeldFrame &frame) {
  const FrameOutcome &outcome = frame.outcome;
  GstStructure *s = gst_structure_new(
      kFrameMessage, "frame", G_TYPE_UINT64, static_cast<guint64>(frame.frame), "pts",
      G_TYPE_UINT64, static_cast<guint64>(frame.pts), "signature", G_TYPE_STRING,
      outcome.signature.c_str(), "verdict", G_TYPE_STRING, host::VerdictName(outcome.verdict),
      "status", G_TYPE_INT, static_cast<gint>(outcome.status), "passed", G_TYPE_BOOLEAN,
      outcome.Failed() ? FALSE : TRUE, nullptr);
  SetCause(s, outcome.cause);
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
  return counts.frames > 0 && outcome.passed;
}

// Tests for zero frames just as Passed() does; the two must agree, or the summary could pair a
// failed flag with a passing headline.
std::string StreamEnd::Result() const {
  return counts.frames == 0 ? "FAIL (no frame reached the sink)" : outcome.headline;
}

GstStructure *SummaryStructure(const StreamEnd &end) {
  const RunCounts &counts = end.counts;
  // An unknown not-reached count is sent as 0, so 0 alone does not prove that the reference was
  // used up.
  GstStructure *s = gst_structure_new(
      kSummaryMessage, "frames", G_TYPE_UINT64, static_cast<guint64>(counts.frames), "failures",
      G_TYPE_UINT64, static_cast<guint64>(end.outcome.failed), "copies", G_TYPE_UINT64,
      static_cast<guint64>(counts.copies), "not-reached", G_TYPE_UINT64,
      static_cast<guint64>(end.unreachedKnown ? end.unreached : 0), nullptr);
  guint64 libraryFailures = 0;
  for (int v = 0; v < host::kVerdictCount; ++v) {
    const host::Verdict verdict = static_cast<host::Verdict>(v);
    // Passing verdicts add 0: 20 passing frames with 3 and 1 of two failing verdicts give 4.
    libraryFailures += host::VerdictFails(verdict) ? counts.Count(verdict) : 0;
  }
  gst_structure_set(s, "library-failures", G_TYPE_UINT64, libraryFailures, nullptr);
  for (int v = 0; v < host::kVerdictCount; ++v) {
    const host::Verdict verdict = static_cast<host::Verdict>(v);
    gst_structure_set(s, ("library-" + FieldName(verdict)).c_str(), G_TYPE_UINT64,
                      static_cast<guint64>(counts.Count(verdict)), nullptr);
  }
  if (end.misr) {
    gst_structure_set(s, "suspicious", G_TYPE_UINT64, static_cast<guint64>(counts.suspicious),
                      nullptr);
  }
  gst_structure_set(s, "passed", G_TYPE_BOOLEAN, end.Passed() ? TRUE : FALSE, "result",
                    G_TYPE_STRING, end.Result().c_str(), nullptr);
  GValue faults = G_VALUE_INIT;
  gst_value_array_init(&faults, static_cast<guint>(end.outcome.faults.size()));
  for (const std::string &fault : end.outcome.faults) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    // Copies the text, so the message can outlive end.
    g_value_set_string(&value, fault.c_str());
    gst_value_array_append_and_take_value(&faults, &value);
  }
  gst_structure_take_value(s, "faults", &faults);
  SetDiagnosis(s, end.diagnosis);
  return s;
}

}  // namespace framesig::gst
