// From a frame's geometry to the three engine passes that sign it, and the
// limits within which those passes stay inside the frame.
#ifndef FRAMESIG_CRC_CRC_GEOMETRY_H
#define FRAMESIG_CRC_CRC_GEOMETRY_H

#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_region.h"
#include "framesig.h"

namespace framesig {

// One run of the engine over one region of the frame.
struct CrcPass {
  uint64_t planeOffset;  // bytes from the frame's first byte to the plane's
  CrcRegion region;
};

// Y, then U, then V; each starts from the previous one's result.
constexpr int kFramePassCount = 3;

struct FramePasses {
  CrcPass pass[kFramePassCount];
};

enum class FramePlan {
  kAccepted,
  kCropStartNotSupported,  // two-plane frame with a nonzero cropX or cropY
  kOddPlanarSize,          // three-plane frame with an odd cropWidth or cropHeight
  kOutsideLimits,          // region outside its plane, or offsets beyond 32 bits
};

// Lays out the Y, U and V passes of a two-plane (semiPlanar) or three-plane
// frame, filling *passes only when the frame is accepted: its crop inside the
// plane it describes, and every pass's offsets within the 32 bits in which
// the engines form them.
FramePlan PlanFramePasses(const VideoCRCFrameInfo &info, bool semiPlanar, FramePasses *passes);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_GEOMETRY_H
