// The causes of a checked stream, for the bus: every frame goes through the
// cause queue (host::CauseQueue) and is released in frame order with its
// cause.
#ifndef FRAMESIG_GST_FRAME_DIAGNOSIS_H
#define FRAMESIG_GST_FRAME_DIAGNOSIS_H

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include <gst/gst.h>

#include "diagnosis/cause_queue.h"
#include "diagnosis/run_outcome.h"
#include "stream_check.h"

namespace framesig::gst {

// A frame waiting for its bus message.
struct HeldFrame {
  uint64_t frame = 0;
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  FrameOutcome outcome;
};

class FrameDiagnosis : private host::CauseListener {
 public:
  // A recording passes every frame straight on. A CRC reference is read
  // here, a MISR reference at the first frame with a set (its shape cuts the
  // reference into sets). On a problem returns false with a one-line *error.
  bool Open(const CheckSettings &settings, std::string *error);

  // Takes the next frame; every frame whose cause is now known is appended
  // to *ready, in frame order.
  void Frame(const HeldFrame &frame, std::vector<HeldFrame> *ready);

  // Releases every frame still held. wholeReference: the stream reached its
  // end, so entries no frame reached are dropped.
  void Finish(bool wholeReference, std::vector<HeldFrame> *ready);

  // The counts of the causes, the dropped entries and the diagnosis in
  // plain words, for the summary.
  host::CauseSummary End() const { return queue_.Summary(); }
  // The frames released so far, by library verdict and cause.
  const host::RunOutcome &outcome() const { return outcome_; }

 private:
  void OnRelease(const host::FrameCause &cause) override;
  void OnDropped(const host::DroppedEntry &entry, uint64_t value) override;

  host::CauseQueue queue_{this};
  host::RunOutcome outcome_;
  std::deque<HeldFrame> held_;               // the frames the queue holds, oldest first
  std::vector<HeldFrame> *ready_ = nullptr;  // where released frames go, during a call
};

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_FRAME_DIAGNOSIS_H
