/*
 * Tallies one checked frame; the verdict indexes an array, so it must stay below kVerdictCount.
 */
#include "run_counts.h"

namespace framesig::gst {

void RunCounts::Add(const FrameOutcome &outcome) {
  ++frames;
  ++verdicts[static_cast<int>(outcome.verdict)];
  if (!outcome.suspicion.empty()) {
    ++suspicious;
  }
}

}  // namespace framesig::gst
