// The sampled CRC-32 of one rectangular region of one plane.
#ifndef FRAMESIG_CRC_CRC_ENGINE_H
#define FRAMESIG_CRC_CRC_ENGINE_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {
// Rows and columns are sampled every kCrcSampleStep in both directions.
constexpr uint32_t kCrcSampleStep = 7;
}  // namespace framesig

// Pushes the bytes at rows 0, 7, 14, ... below regionHeight and, within each,
// columns 0, 7, 14, ... below regionWidth (pixelStep bytes apart) through the
// MSB-first CRC register, which starts as startValue; returns the register
// complemented. The region's origin is plane + (startRow * stride + startCol)
// and every offset is formed in 32-bit unsigned arithmetic. The caller
// guarantees that every sampled byte is readable. Reads handle->crcTable only.
uint32_t VideoCRCComputePlaneCRC(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                 const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                 uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                 uint32_t startCol);

#endif  // FRAMESIG_CRC_CRC_ENGINE_H
