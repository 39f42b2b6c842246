// The sampled CRC-32 of one rectangular region of one plane.
#ifndef FRAMESIG_CRC_CRC_ENGINE_H
#define FRAMESIG_CRC_CRC_ENGINE_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {
// Rows and columns are sampled every kCrcSampleStep in both directions.
constexpr uint32_t kCrcSampleStep = 7;
// The register is complemented once, after the region's last sample.
constexpr uint32_t kCrcFinalXor = 0xFFFFFFFFu;

// Pushes one byte through the most-significant-bit-first CRC register with
// the byte table that Init builds.
inline uint32_t CrcTableStep(const uint32_t *table, uint32_t crc, uint8_t byte) {
  constexpr uint32_t kRegisterTopShift = 24;
  constexpr uint32_t kByteShift = 8;
  return table[(crc >> kRegisterTopShift) ^ byte] ^ (crc << kByteShift);
}
}  // namespace framesig

// Pushes the bytes at rows 0, 7, 14, ... below regionHeight and, within each,
// columns 0, 7, 14, ... below regionWidth (pixelStep bytes apart) through the
// MSB-first CRC register, which starts as startValue; returns the register
// complemented. The region's origin is plane + (startRow * stride + startCol)
// and every offset is formed in 32-bit unsigned arithmetic. The caller
// guarantees that every sampled byte is readable; the engines also read bytes
// that lie between two sampled bytes of one row, never any other byte. Reads
// handle->crcTable only.
//
// The value is fixed by the byte-at-a-time loop (crc_engine_generic.cpp);
// this entry point runs the fastest engine the CPU supports (crc_engines.h).
uint32_t VideoCRCComputePlaneCRC(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                 const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                 uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                 uint32_t startCol);

#endif  // FRAMESIG_CRC_CRC_ENGINE_H
