// Conversions between the bit-depth codes a MISR record carries and the bit
// depths a MISR file stores.
#ifndef FRAMESIG_MISR_MISR_RECORD_H
#define FRAMESIG_MISR_MISR_RECORD_H

#include <stdint.h>

// 0, 1, 2 give 8, 9, 10; every other code gives 3, the file's mark for a
// depth other than 8, 9 and 10.
uint32_t VideoMISRCodeToBitDepth(uint32_t code);

// 8, 9, 10 give codes 0, 1, 2; every other value (3 included) gives 3.
uint32_t VideoMISRBitDepthToCode(uint32_t bits);

#endif  // FRAMESIG_MISR_MISR_RECORD_H
