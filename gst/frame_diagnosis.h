// The causes of a checked stream, for the bus: every frame is handed to the
// alignment with the reference (a sequential check) or to the look-up tally
// (a search), held until its cause is known, and released in frame order.
// The summary gets the counts of the causes, the dropped entries and the
// diagnosis in plain words.
#ifndef FRAMESIG_GST_FRAME_DIAGNOSIS_H
#define FRAMESIG_GST_FRAME_DIAGNOSIS_H

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gst/gst.h>

#include "diagnosis/diagnosis_tally.h"
#include "diagnosis/search_tally.h"
#include "diagnosis/signature.h"
#include "diagnosis/stream_diagnosis.h"
#include "stream_check.h"

namespace framesig::gst {

// A frame waiting for its bus message.
struct HeldFrame {
  uint64_t frame = 0;
  GstClockTime pts = GST_CLOCK_TIME_NONE;
  FrameOutcome outcome;
};

// What the diagnosis found, for the summary.
struct DiagnosisEnd {
  bool aligned = false;   // a sequential check: every aligned frame has a cause
  bool searched = false;  // a search: dropped and repeated entries only
  uint64_t causes[host::kCauseCount] = {};
  std::vector<uint64_t> dropped;
  std::vector<uint64_t> repeated;
  std::string paragraph;  // empty when nothing is wrong
};

class FrameDiagnosis : public host::DiagnosisSink {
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

  DiagnosisEnd End() const;

 private:
  struct Held {
    HeldFrame frame;
    bool aligned;
    bool told;  // its cause has come
  };

  void OnFrame(const host::FrameCause &cause) override;
  void OnDropped(const host::DroppedEntry &entry) override;
  void ReadMisrTable(const host::MisrShape &shape);
  void Start();
  void Release();
  uint64_t InputFrame(uint64_t aligned) const;

  CheckSettings settings_;
  bool active_ = false;
  bool tableRead_ = false;
  host::SignatureTable table_;
  std::unique_ptr<host::StreamDiagnosis> stream_;
  std::unique_ptr<host::SearchTally> search_;
  host::DiagnosisTally tally_;
  std::deque<Held> held_;
  std::vector<uint64_t> unaligned_;          // frames the alignment never saw, in order
  std::vector<HeldFrame> *ready_ = nullptr;  // where released frames go, during a call
};

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_FRAME_DIAGNOSIS_H
