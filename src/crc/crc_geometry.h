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

// Lays out the passes of a two-plane (semiPlanar) or three-plane frame and
// tells whether the check supports it. *passes is filled only when accepted.
//
// Two-plane (NV12): Y over the luma plane; U and V over the interleaved
// chroma plane at stride * planeHeight, rows of stride rounded up to even,
// half the crop size rounded up, V one byte after U.
//
// Three-plane: Y over the crop window of the luma plane; U and V with half
// the stride, size and start, both from the frame's first byte. That is how
// stored three-plane references were made, so the layout is kept exactly.
//
// Limits: a two-plane crop must lie inside the luma plane it describes
// (cropWidth <= stride, cropHeight <= planeHeight), and stride must leave
// room for its rounding (below 0xFFFFFFFF) and stride * planeHeight must fit
// in 32 bits; a three-plane crop must lie inside its rows
// (cropX + cropWidth <= stride). In both layouts every pass's first-sample
// offset and the offset of its last sampled byte from that first sample
// must fit in 32 bits, the width in which the engine forms them.
FramePlan PlanFramePasses(const VideoCRCFrameInfo &info, bool semiPlanar, FramePasses *passes);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_GEOMETRY_H
