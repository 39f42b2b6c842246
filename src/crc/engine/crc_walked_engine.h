// The entry shared by the engines that gather a region's samples with a
// SampleWalk into a stack buffer, a chunk at a time, and run a wide loop
// over the gathered bytes; regions the walk does not support, or too small
// to gain anything, go to the generic engine.
//
// The engine is a struct of the architecture's loop:
//
//   using RunCopier = ...;                  // copies one row's samples
//   static constexpr uint64_t kMinSamples;  // fewer go to the generic engine
//   class Stream {                          // one walk's register
//     void Begin(const uint8_t *chunk, uint32_t filled, uint32_t startValue);
//     void Take(const uint8_t *chunk, uint32_t filled);  // each later chunk
//     uint32_t End(const uint32_t *table);  // not yet complemented
//   };
//   static uint32_t MultiplyMod(uint32_t a, uint32_t b);  // a * b mod P
//
// Every chunk but the last is full; the first holds at least kMinSamples
// bytes; End may read the last chunk again, which stays untouched till then.
#ifndef FRAMESIG_CRC_ENGINE_CRC_WALKED_ENGINE_H
#define FRAMESIG_CRC_ENGINE_CRC_WALKED_ENGINE_H

#include <stdint.h>

#include "crc/engine/crc_engine.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"

namespace framesig {

// One walk and its register, advanced one chunk at a time, so that several
// walks can take turns.
template <typename Engine>
class WalkedStream {
 public:
  WalkedStream(const uint8_t *plane, const CrcRegion &region) : walk_(plane, region) {}

  // The region must hold at least Engine::kMinSamples samples.
  FRAMESIG_ALWAYS_INLINE void Begin(uint32_t startValue) {
    filled_ = walk_.Gather(chunk_, kGatherChunkBytes);
    stream_.Begin(chunk_, filled_, startValue);
  }

  bool Open() const { return filled_ == kGatherChunkBytes; }

  // Takes the next chunk, if there is one.
  FRAMESIG_ALWAYS_INLINE void Step() {
    if (Open()) {
      filled_ = walk_.Gather(chunk_, kGatherChunkBytes);
      stream_.Take(chunk_, filled_);
    }
  }

  // The register, not yet complemented.
  FRAMESIG_ALWAYS_INLINE uint32_t End(const uint32_t *table) const { return stream_.End(table); }

 private:
  SampleWalk<typename Engine::RunCopier> walk_;
  typename Engine::Stream stream_;
  uint32_t filled_ = 0;
  alignas(16) uint8_t chunk_[kGatherChunkBytes];
};

// Whether the engine's loop takes the region rather than the generic engine.
template <typename Engine>
bool WalkedEngineTakes(const CrcRegion &region) {
  return WalkSupports(region) && SampleCount(region) >= Engine::kMinSamples;
}

template <typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t ComputePlaneCRCWalked(const uint32_t *table, uint32_t startValue,
                                                      const uint8_t *plane,
                                                      const CrcRegion &region) {
  if (!WalkedEngineTakes<Engine>(region)) {
    return ComputePlaneCRCGeneric(table, startValue, plane, region);
  }
  WalkedStream<Engine> stream(plane, region);
  stream.Begin(startValue);
  while (stream.Open()) {
    stream.Step();
  }
  return stream.End(table) ^ kCrcFinalXor;
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_WALKED_ENGINE_H
