// The byte-at-a-time engine: one table lookup per sample, in sampling order.
#include "crc/engine/crc_engine.h"

namespace framesig {

namespace {
bool AlwaysAvailable() {
  return true;
}
}  // namespace

uint32_t ComputePlaneCRCGeneric(const uint32_t *table, uint32_t startValue, const uint8_t *plane,
                                const CrcRegion &region) {
  const uint32_t stride = region.stride;
  const uint32_t pixelStep = region.pixelStep;
  // The offset wraps at 32 bits before it is added to the pointer; the sample offsets below wrap
  // separately, relative to origin.
  const uint8_t *origin = plane + static_cast<uint32_t>(region.startRow * stride + region.startCol);
  uint32_t crc = startValue;
  for (uint32_t row = 0; row < region.regionHeight; row += kCrcSampleStep) {
    for (uint32_t col = 0; col < region.regionWidth; col += kCrcSampleStep) {
      // With stride 100 and pixelStep 2, row 7 and column 14 read offset 728.
      crc = CrcTableStep(table, crc, origin[static_cast<uint32_t>(row * stride + col * pixelStep)]);
    }
  }
  // An empty region skips both loops, yet still returns startValue complemented.
  return crc ^ kCrcFinalXor;
}

uint32_t ComputeFrameCRCGeneric(const uint32_t *table,
                                const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  uint32_t crc = 0;
  for (const CrcPlaneRegion &pass : passes) {
    // The complemented result goes in unchanged as the next start value, so the passes cannot be
    // treated as one continuous message.
    crc = ComputePlaneCRCGeneric(table, crc, pass.plane, pass.region);
  }
  return crc;
}

const CrcEngine kGenericCrcEngine = {"generic", AlwaysAvailable, ComputePlaneCRCGeneric,
                                     ComputeFrameCRCGeneric};

}  // namespace framesig
