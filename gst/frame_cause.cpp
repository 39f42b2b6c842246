/*
 * Only the verdict is read; the outcome's other fields don't matter.
 */
#include "frame_cause.h"

namespace framesig_gst {

const char *FrameCause(const FrameOutcome &outcome) {
  return framesig_cli::VerdictName(outcome.verdict);
}

}  // namespace framesig_gst
