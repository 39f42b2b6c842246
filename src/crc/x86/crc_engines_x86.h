// The x86-64 engines, reached through ArchCrcEngines().
#ifndef FRAMESIG_CRC_X86_CRC_ENGINES_X86_H
#define FRAMESIG_CRC_X86_CRC_ENGINES_X86_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {

// Needs PCLMULQDQ, SSSE3 and SSE4.1.
uint32_t ComputePlaneCRCPclmul(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                               const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                               uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                               uint32_t startCol);

}  // namespace framesig

#endif  // FRAMESIG_CRC_X86_CRC_ENGINES_X86_H
