// The per-frame entry point of a MISR checker, reached only through slot
// checkFrame of a MISR handle; it has no exported name.
#ifndef FRAMESIG_MISR_MISR_CHECK_H
#define FRAMESIG_MISR_MISR_CHECK_H

#include <stdint.h>

#include "framesig.h"

// Records or checks one frame. info is the client's VideoMISRPayload; frame
// and semiPlanar are not used. The match flag receives 1 when the status is
// VIDEO_CRC_OK and 0 otherwise, on every path.
//
// A payload whose first-field bufferCount is above VIDEO_MISR_MAX_BUFFERS is
// refused first: VIDEO_CRC_ERR_BAD_PARAM, an error message and "*", with
// nothing parsed, written or read and nothing in the handle changed
// (misrFrameNum, frameCount and prevRecord included). A second-field count
// above 8 is taken as 8.
//
// Otherwise the payload is parsed (VIDEO_CRC_ERR_MISR_VERSION for a version
// other than 1.0; the check goes on with the record as supplied), then, with
// a file bound:
//   - generating: misrFrameNum is stamped into the record's frameNum and
//     advanced, the bit-depth codes are turned into bits in the client's
//     record, the frame's set is appended and the file flushed before the
//     call returns. A write or flush that fails makes the status
//     VIDEO_CRC_ERR_BAD_PARAM (match 0, "*").
//   - checking without skipCheck: the frame's reference set is searched for
//     (search mode) or read at the current position (sequential mode, which
//     advances frameCount first) and compared. A sequential failure reads the
//     following set; if the frame agrees with it, the reference is searched
//     for the frame's first set and the set after that: two in a row make a
//     duplicate (VIDEO_CRC_ERR_DUPLICATE, duplicateCount 2, no progress mark,
//     prevRecord holding the last set read), anything else a reordering
//     (VIDEO_CRC_ERR_REORDER).
// Then "MISR Match Found!!" (or "Skip MISR check!!" under skipCheck) and "."
// for status 0, "*" for any other status except a duplicate, and the
// payload's record is copied into prevRecord.
//
// misrFrameNum and frameCount stop at 0xFFFFFFFF rather than wrap.
extern "C" int32_t VideoCRCCheckerCheckMISR(VideoCRCCheckerHandle *handle, const uint8_t *frame,
                                            void *info, int32_t semiPlanar, int32_t *match);

#endif  // FRAMESIG_MISR_MISR_CHECK_H
