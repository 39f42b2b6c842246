/*
 * Computes the sampled CRC of one region with a single table lookup per sample; a region of zero
 * width or height returns the complement of startValue.
 */
#include "crc_engine.h"

namespace {
constexpr uint32_t kRegisterTopShift = 24;
constexpr uint32_t kByteShift = 8;
constexpr uint32_t kFinalXor = 0xFFFFFFFFu;
}  // namespace

uint32_t VideoCRCComputePlaneCRC(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                 const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                 uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                 uint32_t startCol) {
  const uint32_t *table = handle->crcTable;
  const uint8_t *origin = plane + static_cast<uint32_t>(startRow * stride + startCol);
  uint32_t crc = startValue;
  for (uint32_t row = 0; row < regionHeight; row += framesig::kCrcSampleStep) {
    for (uint32_t col = 0; col < regionWidth; col += framesig::kCrcSampleStep) {
      const uint8_t byte = origin[static_cast<uint32_t>(row * stride + col * pixelStep)];
      // The register's top byte XORed with the sample picks the entry: with crc 0x12345678 and
      // byte 0x9A, the new register is table[0x88] ^ 0x34567800.
      crc = table[(crc >> kRegisterTopShift) ^ byte] ^ (crc << kByteShift);
    }
  }
  return crc ^ kFinalXor;
}
