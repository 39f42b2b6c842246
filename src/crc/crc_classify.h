// Telling a duplicate frame from a reordered one after a sequential
// mismatch.
#ifndef FRAMESIG_CRC_CRC_CLASSIFY_H
#define FRAMESIG_CRC_CRC_CLASSIFY_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {

// The frame's crc differs from the reference entry at frameCount. Looks for
// crc further on in the reference:
//  - not found: VIDEO_CRC_OK (a plain mismatch);
//  - found, and the previous frame's CRC occurs twice or more in the whole
//    reference: logs the duplicate, stores that count in prevCrc and returns
//    VIDEO_CRC_ERR_DUPLICATE;
//  - found otherwise: logs the reorder and returns VIDEO_CRC_ERR_REORDER.
// The file is left where the reading stopped, normally at its end.
int32_t ClassifyMismatch(VideoCRCCheckerHandle *handle, const uint8_t *frame, uint32_t crc);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_CLASSIFY_H
