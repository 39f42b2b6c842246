// The entry shared by the engines that gather a region's samples with a
// SampleWalk and run a wide loop over the gathered bytes; regions the walk
// does not support, or too small to gain anything, go to the generic engine.
//
// The engine is a struct of the architecture's folder:
//
//   using RunCopier = ...;                  // copies one row's samples
//   static constexpr uint64_t kMinSamples;  // fewer go to the generic engine
//   static uint32_t Push(const uint32_t *table, uint32_t startValue,
//                        SampleWalk<RunCopier> &walk);  // not yet complemented
#ifndef FRAMESIG_CRC_ENGINE_CRC_WALKED_ENGINE_H
#define FRAMESIG_CRC_ENGINE_CRC_WALKED_ENGINE_H

#include <stdint.h>

#include "crc/engine/crc_engine.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"

namespace framesig {

template <typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t ComputePlaneCRCWalked(const uint32_t *table, uint32_t startValue,
                                                      const uint8_t *plane,
                                                      const CrcRegion &region) {
  if (!WalkSupports(region) || SampleCount(region) < Engine::kMinSamples) {
    return ComputePlaneCRCGeneric(table, startValue, plane, region);
  }
  SampleWalk<typename Engine::RunCopier> walk(plane, region);
  return Engine::Push(table, startValue, walk) ^ kCrcFinalXor;
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_WALKED_ENGINE_H
