// The element messages framesigsink posts: "framesig/frame" for every frame
// and "framesig/summary" at the end of the stream.
#ifndef FRAMESIG_GST_BUS_MESSAGES_H
#define FRAMESIG_GST_BUS_MESSAGES_H

#include <stdint.h>

#include <string>

#include <gst/gst.h>

#include "diagnosis/run_outcome.h"
#include "frame_diagnosis.h"
#include "run_counts.h"
#include "stream_check.h"

namespace framesig::gst {

constexpr const char kFrameMessage[] = "framesig/frame";
constexpr const char kSummaryMessage[] = "framesig/summary";

// frame (guint64, 0-based), pts (guint64, GST_CLOCK_TIME_NONE when the
// buffer has none), signature, verdict (strings), status (gint: the
// library's status, -1 when the frame never reached the library), passed
// (gboolean); cause (string) with ref-index, displacement or repeat-of where
// the alignment gives them; reason when the element refused the frame,
// suspicious for a MISR frame with a register reading all zeros or all ones.
GstStructure *FrameStructure(const HeldFrame &frame);

// The end of a stream as the summary reports it.
struct StreamEnd {
  RunCounts counts;
  bool unreachedKnown = false;  // a sequential check: entries left after the last frame
  uint64_t unreached = 0;
  bool misr = false;
  host::CauseSummary diagnosis;
  host::Outcome outcome;  // what the stream came to, told by its causes
  // A recording that did not replace its reference: "; REF is unchanged,
  // ..." (RecordingTarget::Outcome).
  std::string recordingOutcome;
  std::string renameError;  // a recording whose rename over the reference failed
  bool Passed() const;
  // The headline: "PASS (all 24 frames passed)", "FAIL: reference frame 9
  // dropped; ... (23 of 24 frames match)".
  std::string Result() const;
};

// frames, failures (frames with a fault, by their causes), copies,
// not-reached (guint64); the library's verdicts, apart: library-failures and
// one guint64 per verdict named library- and the verdict with '-' for blanks
// ("library-reference-ended"); suspicious (MISR), passed (gboolean), result
// (string, the headline) and faults (strings, a run of faults each); after
// a check, the
// diagnosis: diagnosis (string), dropped (and for a search repeated: arrays
// of guint64 reference indices) and, for a sequential check, one
// cause-<name> count per cause.
GstStructure *SummaryStructure(const StreamEnd &end);

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_BUS_MESSAGES_H
