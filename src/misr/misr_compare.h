// Comparing a frame's MISR record with a reference record for one field.
#ifndef FRAMESIG_MISR_MISR_COMPARE_H
#define FRAMESIG_MISR_MISR_COMPARE_H

#include <stdint.h>

#include "framesig.h"

// Compares field fields[secondField ? 1 : 0] of the two records: entries 0
// to n-1 of dpbLuma, dpbChroma and, unless skipOpb, opbLuma and opbChroma,
// each array walked whole before the next, then the crop window (cropWidth,
// cropHeight, cropX, cropY). n is fwRecord's bufferCount of that field, taken
// as 8 when larger; refRecord's counts are not read. Nothing else is
// compared. Stops at the first difference and, when report is nonzero,
// names it in one error message:
//   "!! MISR Mismatch Field <name> FW FrameNo <fw frameNum> Ref <ref> FW <fw>  !!"
// Returns VIDEO_CRC_OK or VIDEO_CRC_ERR_MISR_MISMATCH.
int32_t VideoCRCCheckerCompareMISR(const VideoMISRRecord *fwRecord,
                                   const VideoMISRRecord *refRecord, int32_t secondField,
                                   int32_t skipOpb, int32_t report);

#endif  // FRAMESIG_MISR_MISR_COMPARE_H
