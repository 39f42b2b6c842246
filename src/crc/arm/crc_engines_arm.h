// The 64-bit Arm engines, reached through ArchCrcEngines().
#ifndef FRAMESIG_CRC_ARM_CRC_ENGINES_ARM_H
#define FRAMESIG_CRC_ARM_CRC_ENGINES_ARM_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {

// Folds with PMULL (64 x 64-bit polynomial multiply, the AES extension).
uint32_t ComputePlaneCRCPmull(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                              const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                              uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                              uint32_t startCol);

// Runs the ARMv8 CRC32 instructions on bit-reversed data and state.
uint32_t ComputePlaneCRCArmCrc32(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                 const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                 uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                 uint32_t startCol);

}  // namespace framesig

#endif  // FRAMESIG_CRC_ARM_CRC_ENGINES_ARM_H
