// The causes of a check: every checked frame is handed to the alignment
// with the reference (sequential) or to the look-up tally (search), held
// until its cause is known, and then passed on to the summary and the
// reports in input order, with the dropped entries between the frames.
#ifndef FRAMESIG_TOOLS_CHECK_DIAGNOSIS_H
#define FRAMESIG_TOOLS_CHECK_DIAGNOSIS_H

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/misr_key.h"
#include "diagnosis/search_tally.h"
#include "diagnosis/signature.h"
#include "diagnosis/stream_diagnosis.h"
#include "options.h"
#include "report.h"

namespace framesig::cli {

// What the alignment knows of a frame besides its result.
struct FrameIdentity {
  bool aligned = true;  // false: a frame the alignment never sees (a skipped MISR frame)
  host::FrameKey key;
  bool hasShape = false;  // MISR kind: how its set lies in the reference
  host::MisrShape shape;
};

class CheckDiagnosis : public host::DiagnosisSink {
 public:
  // reports and summary must outlive it. A record run passes every frame
  // straight on.
  CheckDiagnosis(const Options &options, uint32_t kind, Reports *reports, Summary *summary);

  // Reads a CRC reference; a MISR reference is read at the first frame with
  // a set, whose shape cuts it into sets. On a problem returns false with a
  // one-line *error.
  bool Open(std::string *error);
  void Frame(const FrameResult &result, const FrameIdentity &identity);
  // Every frame still held goes out and the summary gets the diagnosis.
  // wholeInput: the input was read to its end.
  void Finish(bool wholeInput);
  // Whether frames get causes (a check of a regular reference file).
  bool active() const { return active_; }

 private:
  struct Held {
    FrameResult result;
    bool aligned;
    bool told;  // its cause has come
  };

  void OnFrame(const host::FrameCause &cause) override;
  void OnDropped(const host::DroppedEntry &entry) override;
  bool ReadMisrTable(const host::MisrShape &shape);
  void Start();
  void Release();
  void Pass(const FrameResult &result);
  uint64_t InputFrame(uint64_t aligned) const;

  const Options &options_;
  const uint32_t kind_;
  bool active_;  // a check of a reference that can be read again
  Reports *reports_;
  Summary *summary_;
  host::SignatureTable table_;
  bool tableRead_ = false;
  std::unique_ptr<host::StreamDiagnosis> stream_;
  std::unique_ptr<host::SearchTally> search_;
  host::DiagnosisTally tally_;
  std::deque<Held> held_;
  uint64_t aligned_ = 0;             // frames given to the alignment
  uint64_t beforeStart_ = 0;         // input frames before the alignment started
  std::vector<uint64_t> unaligned_;  // input frames it never saw after that, in order
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_CHECK_DIAGNOSIS_H
