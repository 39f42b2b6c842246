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

// Obtains the reference set of the frame whose firmware record is fwRecord,
// reads it into refRecord (cleared first) and compares it.
//
// Search mode rewinds the reference, skips its title line and takes
// candidates of c consecutive lines (c is 1 when pictureFlags bit 4 or 5 is
// set, otherwise fwRecord's first-field bufferCount) until one has the
// frame's first-field DPB luma and chroma for every buffer; a failed
// candidate resumes after the last line it read. It logs "MISR Set Found in
// Ref MISR File" (debug) and returns to the found set's start. Any other
// mode reads at the current position.
//
// The set is N first-field lines (N = fwRecord's first-field bufferCount),
// each followed by a second-field line when the set has second-field lines
// (MisrSetHasSecondFieldLines: the writer's own test). The file's bit depths
// are turned back into codes. The first field, then the second when the set
// has it, is compared with OPB left out when pixelFormat is not NV12 or
// pictureFlags bit 0 is set; under pictureFlags bits 4|5 only buffer 0 is
// compared and fwRecord's bufferCount words are set to 1 (first field before
// its comparison, second field before its). A mismatch is followed by
// listings of the DPB luma signatures at error priority.
//
// The set read is consumed whatever the result. Returns VIDEO_CRC_OK,
// VIDEO_CRC_ERR_BAD_PARAM (N is 0), VIDEO_CRC_ERR_REF_END (the reference ends,
// a line cannot be read, or the position cannot be taken or restored) or
// VIDEO_CRC_ERR_MISR_MISMATCH. Counts above 8 are taken as 8.
int32_t VideoCRCCheckerReadRefMISRSet(VideoCRCCheckerHandle *handle, VideoMISRRecord *refRecord,
                                      VideoMISRRecord *fwRecord, uint32_t pixelFormat,
                                      uint32_t pictureFlags, framesig::MisrSetMode mode);

#endif  // FRAMESIG_MISR_MISR_SET_H
