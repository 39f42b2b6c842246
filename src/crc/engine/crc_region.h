// One rectangular region of one plane, as every engine samples it, and the
// register step all engines must agree with.
#ifndef FRAMESIG_CRC_ENGINE_CRC_REGION_H
#define FRAMESIG_CRC_ENGINE_CRC_REGION_H

#include <stdint.h>

namespace framesig {

// Rows and columns are sampled every kCrcSampleStep in both directions.
constexpr uint32_t kCrcSampleStep = 7;
// The register is complemented once, after the region's last sample.
constexpr uint32_t kCrcFinalXor = 0xFFFFFFFFu;

// The region's origin is plane + (startRow * stride + startCol) and each
// sample lies at (row * stride + col * pixelStep) from it, every offset
// formed in 32-bit unsigned arithmetic.
struct CrcRegion {
  uint32_t stride;
  uint32_t pixelStep;
  uint32_t regionWidth;
  uint32_t regionHeight;
  uint32_t startRow;
  uint32_t startCol;
};

// Pushes one byte through the most-significant-bit-first CRC register with
// the byte table that Init builds.
inline uint32_t CrcTableStep(const uint32_t *table, uint32_t crc, uint8_t byte) {
  constexpr uint32_t kRegisterTopShift = 24;
  constexpr uint32_t kByteShift = 8;
  return table[(crc >> kRegisterTopShift) ^ byte] ^ (crc << kByteShift);
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_REGION_H
