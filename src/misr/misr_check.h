// The per-frame entry point of a MISR checker, reached only through slot
// checkFrame of a MISR handle; it has no exported name.
#ifndef FRAMESIG_MISR_MISR_CHECK_H
#define FRAMESIG_MISR_MISR_CHECK_H

#include <stdint.h>

#include "framesig.h"

// Records or checks the frame whose VideoMISRPayload is info (frame and
// semiPlanar are unused); match is 1 exactly when the status is VIDEO_CRC_OK.
extern "C" int32_t VideoCRCCheckerCheckMISR(VideoCRCCheckerHandle *handle, const uint8_t *frame,
                                            void *info, int32_t semiPlanar, int32_t *match);

#endif  // FRAMESIG_MISR_MISR_CHECK_H
