// Conversions between the bit-depth codes a MISR record carries and the bit
// depths a MISR file stores, and the record's buffer capacity.
#ifndef FRAMESIG_MISR_MISR_RECORD_H
#define FRAMESIG_MISR_MISR_RECORD_H

#include <stdint.h>

#include "framesig.h"

// 0, 1, 2 give 8, 9, 10; every other code gives 3, the file's mark for a
// depth other than 8, 9 and 10.
uint32_t VideoMISRCodeToBitDepth(uint32_t code);

// 8, 9, 10 give codes 0, 1, 2; every other value (3 included) gives 3.
uint32_t VideoMISRBitDepthToCode(uint32_t bits);

namespace framesig {

// The number of buffers of a field that the library works on: its
// bufferCount, taken as VIDEO_MISR_MAX_BUFFERS when it is larger. Every loop
// over a field's buffers is bounded by this, so no ninth buffer is ever read
// or written, whatever a client put in the count.
uint32_t MisrFieldBufferCount(const VideoMISRField &field);

}  // namespace framesig

#endif  // FRAMESIG_MISR_MISR_RECORD_H
