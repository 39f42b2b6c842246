// The entry shared by the engines that gather a region's samples with a
// SampleWalk (crc_sample_walk.h) and run a wide loop over the gathered bytes.
//
// Such an engine leaves to the generic engine the regions the walk does not
// support and those too small for its wide loop to gain anything. The engine
// is a struct of the architecture's folder:
//
//   using RunCopier = ...;                  // copies one row's samples
//   static constexpr uint64_t kMinSamples;  // fewer go to the generic engine
//   static uint32_t Push(const uint32_t *table, uint32_t startValue,
//                        SampleWalk<RunCopier> &walk);
//
// Push returns the register after the walk's last sample, not yet
// complemented; it may use handle->crcTable for bytes its wide loop leaves.
//
// Instruction-set extensions are enabled per function (target attributes),
// and a template takes no such attribute. The entry is therefore inlined,
// always, into the architecture's engine function, which carries the
// attributes its engine's instructions need; the engine's own functions carry
// them too.
#ifndef FRAMESIG_CRC_CRC_WALKED_ENGINE_H
#define FRAMESIG_CRC_CRC_WALKED_ENGINE_H

#include <stdint.h>

#include "crc_engine.h"
#include "crc_engines.h"
#include "crc_sample_walk.h"
#include "framesig.h"

// Inlines a function into every caller, so that it is compiled with the
// caller's target attributes.
#define FRAMESIG_ALWAYS_INLINE inline __attribute__((always_inline))

namespace framesig {

template <typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t ComputePlaneCRCWalked(const VideoCRCCheckerHandle *handle,
                                                      uint32_t startValue, const uint8_t *plane,
                                                      uint32_t stride, uint32_t pixelStep,
                                                      uint32_t regionWidth, uint32_t regionHeight,
                                                      uint32_t startRow, uint32_t startCol) {
  if (!WalkSupports(regionWidth, regionHeight) ||
      SampleCount(regionWidth, regionHeight) < Engine::kMinSamples) {
    return ComputePlaneCRCGeneric(handle, startValue, plane, stride, pixelStep, regionWidth,
                                  regionHeight, startRow, startCol);
  }
  SampleWalk<typename Engine::RunCopier> walk(plane, stride, pixelStep, regionWidth, regionHeight,
                                              startRow, startCol);
  return Engine::Push(handle->crcTable, startValue, walk) ^ kCrcFinalXor;
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_WALKED_ENGINE_H
