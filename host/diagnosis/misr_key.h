// The identity of a MISR frame for the alignment: everything of its set of
// lines that the checker compares, folded into 64 bits.
#ifndef FRAMESIG_HOST_MISR_KEY_H
#define FRAMESIG_HOST_MISR_KEY_H

#include <stdint.h>

#include "framesig.h"

namespace framesig::host {

// How a frame's set is laid out in the reference and which of its words are
// compared.
struct MisrShape {
  uint32_t buffers = 0;        // first-field buffers: lines per field of a set
  uint32_t secondBuffers = 0;  // second-field buffers the payload names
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

// The four signatures of one line of a set.
struct MisrLineWords {
  uint32_t dpbLuma = 0;
  uint32_t dpbChroma = 0;
  uint32_t opbLuma = 0;
  uint32_t opbChroma = 0;
};

// A set's identity, built from its lines in file order. Every line counts
// (only its first line, and the one after it where the shape has
// second-field lines, under single-buffer comparison), so that a set of n
// lines has the same identity whether its frame had n buffers or n/2
// buffers and second-field lines: a reference line does not say which.
class MisrSetHasher {
 public:
  explicit MisrSetHasher(const MisrShape &shape);
  void AddLine(const MisrLineWords &words);
  // The identity of the lines added, with the crop window the set ends on.
  uint64_t Key(const VideoMISRRecord &crop) const;
  uint32_t lines() const { return lines_; }

 private:
  MisrShape shape_;
  uint64_t hash_;
  uint32_t lines_ = 0;
};

// The frame's identity: the lines its record writes, as the check parsed it.
uint64_t MisrFrameKey(const VideoMISRRecord &record, const MisrShape &shape);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_MISR_KEY_H
