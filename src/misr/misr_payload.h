// The decoder's per-frame metadata block and its parse.
#ifndef FRAMESIG_MISR_MISR_PAYLOAD_H
#define FRAMESIG_MISR_MISR_PAYLOAD_H

#include <stdint.h>

#include "framesig.h"

// Tests the payload's version and copies the DPB and OPB signatures of its
// tagged entries into the signature arrays of its embedded record, for the
// buffers below the first field's bufferCount (taken as 8 when larger).
//
// The first DPB entry fills the first field and every later one the second
// field (the last one wins); OPB entries likewise, independently. An entry
// whose tag is neither DPB nor OPB ends the list. The luma signature of
// buffer j lies 8 + 8*j bytes and the chroma signature 12 + 8*j bytes into
// its entry, so buffers 4 to 7 reach into the following entry (its tag and
// reserved word for buffer 4) or, behind the last entry, into payload bytes
// 768 to 799. The second field's bufferCount is never set.
//
// Returns VIDEO_CRC_OK, or VIDEO_CRC_ERR_MISR_VERSION (nothing is copied)
// when the version is not VIDEO_MISR_PAYLOAD_VERSION. Logs the version
// refusal and "Parsed MISR Payload" at debug, and the first field's buffers
// under the MISR-dump bit.
int32_t VideoMISRParsePayload(VideoMISRPayload *payload);

#endif  // FRAMESIG_MISR_MISR_PAYLOAD_H
