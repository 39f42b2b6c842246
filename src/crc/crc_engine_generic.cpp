// The byte-at-a-time engine: one table lookup per sample, in sampling order.
#include "crc_engine.h"
#include "crc_engines.h"

namespace framesig {

namespace {
bool AlwaysAvailable() {
  return true;
}
}  // namespace

uint32_t ComputePlaneCRCGeneric(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                uint32_t startCol) {
  const uint32_t *table = handle->crcTable;
  const uint8_t *origin = plane + static_cast<uint32_t>(startRow * stride + startCol);
  uint32_t crc = startValue;
  for (uint32_t row = 0; row < regionHeight; row += kCrcSampleStep) {
    // A regionWidth of 15 samples columns 0, 7 and 14; a width of 14 stops at column 7.
    for (uint32_t col = 0; col < regionWidth; col += kCrcSampleStep) {
      // Each step builds on the previous register, so another sampling order would give another
      // CRC.
      crc = CrcTableStep(table, crc, origin[static_cast<uint32_t>(row * stride + col * pixelStep)]);
    }
  }
  return crc ^ kCrcFinalXor;
}

// The extern declaration in crc_engines.h gives this const object external linkage; without it,
// the name would be local to this file.
const CrcEngine kGenericCrcEngine = {"generic", AlwaysAvailable, ComputePlaneCRCGeneric};

}  // namespace framesig
