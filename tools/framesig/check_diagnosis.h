// The causes of a check: every checked frame goes through the cause queue
// (host::CauseQueue) and on to the summary and the reports in input order,
// with the dropped entries between the frames.
#ifndef FRAMESIG_TOOLS_CHECK_DIAGNOSIS_H
#define FRAMESIG_TOOLS_CHECK_DIAGNOSIS_H

#include <stdint.h>

#include <deque>
#include <string>

#if defined(FRAMESIG_WITH_COMPARE)
#include "compare/band_signature.h"
#else
namespace framesig::host {
struct BandTable;
struct PlaneRegion;
struct Band;
}  // namespace framesig::host
#endif
#include "diagnosis/cause_queue.h"
#include "diagnosis/frame_identity.h"
#include "options.h"
#include "output/report.h"

namespace framesig::cli {

class CheckDiagnosis : private host::CauseListener {
 public:
  // reports and summary must outlive it. A record run passes every frame
  // straight on.
  CheckDiagnosis(const Options &options, uint32_t kind, Reports *reports, Summary *summary);

  // Reads a CRC reference; a MISR reference is read at the first frame with
  // a set, whose shape cuts it into sets. On a problem returns false with a
  // one-line *error.
  bool Open(std::string *error);
  void Frame(const FrameResult &result, const host::FrameIdentity &identity);
  // Every frame still held goes out and the summary gets the diagnosis.
  // wholeInput: the input was read to its end.
  void Finish(bool wholeInput);
  // Whether frames get causes (a check of a regular reference file).
  bool active() const { return active_; }
  // The golden's band signatures: a mismatched frame is told the rows that
  // differ. All must outlive the diagnosis.
  void UseBands(const host::BandTable *table, const std::vector<host::PlaneRegion> *planes,
                const std::vector<host::Band> *bands) {
    bandTable_ = table;
    bandPlanes_ = planes;
    bands_ = bands;
  }

 private:
  void OnRelease(const host::FrameCause &cause) override;
  void OnDropped(const host::DroppedEntry &entry, uint64_t value) override;

  const Options &options_;
  const uint32_t kind_;
  bool active_;  // a check of a reference that can be read again
  Reports *reports_;
  Summary *summary_;
  host::CauseQueue queue_{this};
  std::deque<FrameResult> held_;  // the frames the queue holds, oldest first
  const host::BandTable *bandTable_ = nullptr;
  const std::vector<host::PlaneRegion> *bandPlanes_ = nullptr;
  const std::vector<host::Band> *bands_ = nullptr;
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_CHECK_DIAGNOSIS_H
