// The decoder's per-frame metadata block and its parse.
#ifndef FRAMESIG_MISR_MISR_PAYLOAD_H
#define FRAMESIG_MISR_MISR_PAYLOAD_H

#include <stdint.h>

#include "framesig.h"

// Checks the version and copies the signatures of the tagged entries into the
// payload's record, for the first field's buffers (at most 8): the first DPB
// and OPB entries fill the first field, later ones the second. Returns
// VIDEO_CRC_OK or VIDEO_CRC_ERR_MISR_VERSION (nothing copied).
int32_t VideoMISRParsePayload(VideoMISRPayload *payload);

#endif  // FRAMESIG_MISR_MISR_PAYLOAD_H
