// What a stream's frames came to so far, as they are checked: frames and
// each library verdict (their faults come with their causes, later).
#ifndef FRAMESIG_GST_RUN_COUNTS_H
#define FRAMESIG_GST_RUN_COUNTS_H

#include <stdint.h>

#include "checker/verdict.h"
#include "stream_check.h"

namespace framesig::gst {

struct RunCounts {
  uint64_t frames = 0;
  uint64_t suspicious = 0;  // MISR frames with a register reading all zeros or all ones
  uint64_t copies = 0;      // frames copied into a tight layout first
  uint64_t verdicts[host::kVerdictCount] = {};

  void Add(const FrameOutcome &outcome);
  uint64_t Count(host::Verdict verdict) const { return verdicts[static_cast<int>(verdict)]; }
};

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_RUN_COUNTS_H
