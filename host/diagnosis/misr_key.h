// The identity of a MISR frame for the alignment: everything of its set of
// lines that the checker compares, folded into 64 bits.
#ifndef FRAMESIG_HOST_MISR_KEY_H
#define FRAMESIG_HOST_MISR_KEY_H

#include <stdint.h>

#include "framesig.h"

namespace framesig::host {

// How a frame's set is laid out in the reference and which of its words are
// compared; the reference is cut into sets of the first frame's shape.
struct MisrShape {
  uint32_t buffers = 0;        // first-field buffers: lines per field of a set
  uint32_t secondBuffers = 0;  // second-field buffers compared
  bool secondField = false;    // a second-field line follows each buffer's line
  bool singleBuffer = false;   // only buffer 0 is compared
  bool skipOpb = false;        // OPB signatures are not compared
};

// The shape of a frame from its payload after the check, given the two
// buffer counts the payload arrived with (the check may lower them).
MisrShape ShapeOf(const VideoMISRPayload &checked, uint32_t buffers, uint32_t secondBuffers);

// Whether a frame of this shape can have a set at all.
inline bool HasSet(const MisrShape &shape) {
  return shape.buffers >= 1 && shape.buffers <= VIDEO_MISR_MAX_BUFFERS;
}

// The frame's identity: its record as the check parsed it.
uint64_t MisrFrameKey(const VideoMISRRecord &record, const MisrShape &shape);

// A reference set's identity: the record its lines were read into.
inline uint64_t MisrSetKey(const VideoMISRRecord &record, const MisrShape &shape) {
  return MisrFrameKey(record, shape);
}

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_MISR_KEY_H
