// Comparing a frame's MISR record with a reference record for one field.
#ifndef FRAMESIG_MISR_MISR_COMPARE_H
#define FRAMESIG_MISR_MISR_COMPARE_H

#include <stdint.h>

#include "framesig.h"

// Compares one field's signatures (OPB left out under skipOpb) for fwRecord's
// buffers (at most 8), then the crop window; stops at the first difference,
// which it names in an error message when report is nonzero. Returns
// VIDEO_CRC_OK or VIDEO_CRC_ERR_MISR_MISMATCH.
int32_t VideoCRCCheckerCompareMISR(const VideoMISRRecord *fwRecord,
                                   const VideoMISRRecord *refRecord, int32_t secondField,
                                   int32_t skipOpb, int32_t report);

#endif  // FRAMESIG_MISR_MISR_COMPARE_H
