// One stream through framesigsink, from start to stop: each buffer's layout
// or MISR meta to a checked frame, and the counts of the run.
#ifndef FRAMESIG_GST_SINK_RUN_H
#define FRAMESIG_GST_SINK_RUN_H

#include <stdint.h>

#include <string>

#include <gst/video/video.h>

#include "bus_messages.h"
#include "frame_diagnosis.h"
#include "run_counts.h"
#include "stream_check.h"
#include "tight_frame.h"

namespace framesig::gst {

class SinkRun {
 public:
  OpenProblem Open(const CheckSettings &settings, std::string *error);

  // Checks (or records) the buffer as the next frame. The frames whose
  // cause is now known go to *ready, in frame order, for their messages.
  // Returns false, with *error, when the recording cannot be written.
  bool Process(GstBuffer *buffer, const GstVideoInfo &info, FrameOutcome *outcome,
               std::vector<HeldFrame> *ready, std::string *error);

  const RunCounts &counts() const { return counts_; }
  // Frames with a fault among those released so far.
  uint64_t faulty() const { return diagnosis_.outcome().faulty(); }
  // What the frames released so far came to, with the reference entries
  // left after the last frame that fail the run (none before its end).
  host::Outcome Judge(uint64_t notReached) const;
  // The stream has ended (End): its reference is closed.
  bool ended() const { return ended_; }

  // The run stops early (an error): every held frame goes to *ready, with
  // the causes known so far.
  void Abandon(std::vector<HeldFrame> *ready);

  // The end of the stream: every held frame goes to *ready; the summary.
  // A recording that passed replaces its reference.
  StreamEnd End(std::vector<HeldFrame> *ready);
  // A recording's reference before the end of the stream, for a message:
  // "; REF is unchanged, ...". Empty when it is written directly.
  std::string RecordingOutcome() const { return check_.RecordingOutcome(); }

 private:
  FrameOutcome Sign(GstBuffer *buffer, const GstVideoInfo &info, std::string *error, bool *ok);
  FrameOutcome SignMisr(GstBuffer *buffer, std::string *error, bool *ok);
  FrameOutcome SignFrame(const GstVideoFrame &frame, GstBuffer *buffer, std::string *error,
                         bool *ok);
  // The picture every frame was signed as, for a recording's sidecar.
  void NoteLayout(const host::LayoutRequest &picture);
  std::optional<host::ReferenceSidecar> Sidecar() const;

  CheckSettings settings_;
  StreamCheck check_;
  FrameDiagnosis diagnosis_;
  TightFrame tight_;
  RunCounts counts_;
  std::optional<host::LayoutRequest> picture_;  // the first frame's, packed
  bool picturesDiffer_ = false;                 // a later frame had another
  bool ended_ = false;
};

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_SINK_RUN_H
