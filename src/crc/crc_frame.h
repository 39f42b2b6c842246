// The sampled CRC of one whole frame: three chained engine passes.
#ifndef FRAMESIG_CRC_CRC_FRAME_H
#define FRAMESIG_CRC_CRC_FRAME_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {

// Computes the CRC of frame (Y, U, V passes of the layout semiPlanar selects)
// into *crc and returns true; or logs why the check does not support the
// frame and returns false without reading it.
bool ComputeFrameCrc(const VideoCRCCheckerHandle *handle, const uint8_t *frame,
                     const VideoCRCFrameInfo &info, bool semiPlanar, uint32_t *crc);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_FRAME_H
