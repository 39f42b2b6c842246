// The cause a frame's bus message names. Today it is the frame's verdict
// ("match", "reorder", ...); this is the one place that changes when the
// frame alignment library gives causes of its own.
#ifndef FRAMESIG_GST_FRAME_CAUSE_H
#define FRAMESIG_GST_FRAME_CAUSE_H

#include "stream_check.h"

namespace framesig_gst {

const char *FrameCause(const FrameOutcome &outcome);

}  // namespace framesig_gst

#endif  // FRAMESIG_GST_FRAME_CAUSE_H
