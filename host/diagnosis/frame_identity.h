// What the alignment with the reference knows of a frame besides its
// verdict.
#ifndef FRAMESIG_HOST_FRAME_IDENTITY_H
#define FRAMESIG_HOST_FRAME_IDENTITY_H

#include "checker/misr_signature.h"
#include "diagnosis/misr_key.h"
#include "diagnosis/signature.h"

namespace framesig::host {

struct FrameIdentity {
  bool aligned = true;  // false: a frame the alignment never sees (a skipped MISR frame)
  FrameKey key = FrameKey::None();
  bool hasShape = false;  // MISR kind: how its set lies in the reference
  MisrShape shape;
  bool hasWords = false;  // MISR kind: its first buffer's signatures, for a mismatch's message
  MisrSignature words;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_IDENTITY_H
