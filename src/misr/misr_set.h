// Finding and reading a frame's set in the MISR reference, and comparing it.
#ifndef FRAMESIG_MISR_MISR_SET_H
#define FRAMESIG_MISR_MISR_SET_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {

// Search rewinds and looks for the set; any other value reads the set at the
// current position (the frame check names its look-ahead and its sequential
// read apart).
enum class MisrSetMode : int32_t { kSearch = 0, kLookahead = 1, kSequential = 2 };

}  // namespace framesig

// Finds (kSearch: from the start, by the first-field DPB signatures) or takes
// (any other mode: at the current position) the reference set of the frame
// whose firmware record is fwRecord, reads it into refRecord and compares it,
// field by field, listing the DPB luma signatures on a mismatch. The set read
// is consumed whatever the result. Returns VIDEO_CRC_OK, VIDEO_CRC_ERR_BAD_PARAM
// (no first-field buffer), VIDEO_CRC_ERR_REF_END or VIDEO_CRC_ERR_MISR_MISMATCH.
int32_t VideoCRCCheckerReadRefMISRSet(VideoCRCCheckerHandle *handle, VideoMISRRecord *refRecord,
                                      VideoMISRRecord *fwRecord, uint32_t pixelFormat,
                                      uint32_t pictureFlags, framesig::MisrSetMode mode);

#endif  // FRAMESIG_MISR_MISR_SET_H
