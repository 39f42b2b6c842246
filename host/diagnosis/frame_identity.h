// What the alignment with the reference knows of a frame besides its
// verdict.
#ifndef FRAMESIG_HOST_FRAME_IDENTITY_H
#define FRAMESIG_HOST_FRAME_IDENTITY_H

#include "diagnosis/misr_key.h"
#include "diagnosis/signature.h"

namespace framesig::host {

struct FrameIdentity {
  bool aligned = true;  // false: a frame the alignment never sees (a skipped MISR frame)
  FrameKey key = FrameKey::None();
  bool hasShape = false;  // MISR kind: how its set lies in the reference
  MisrShape shape;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_IDENTITY_H
