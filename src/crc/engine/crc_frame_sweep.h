// A whole frame in one sweep, for the engines of crc_walked_engine.h.
//
// Chained pass by pass, the U pass could not start before the Y pass ends,
// nor V before U; and the U and V passes of an interleaved chroma plane
// would each fetch the same chroma rows from memory. Instead every pass runs
// from a zero register, the three walks take turns a chunk at a time (the V
// chunk straight after the U chunk of the same rows, which are then still
// in L1), and the start values are joined in afterwards (crc_combine.h). A
// V pass over exactly the U pass's samples, as three-plane frames have, is
// computed once.
#ifndef FRAMESIG_CRC_ENGINE_CRC_FRAME_SWEEP_H
#define FRAMESIG_CRC_ENGINE_CRC_FRAME_SWEEP_H

#include <stdint.h>

#include "crc/engine/crc_combine.h"
#include "crc/engine/crc_engine.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"
#include "crc/engine/crc_walked_engine.h"

namespace framesig {

inline bool SameSamples(const CrcPlaneRegion &a, const CrcPlaneRegion &b) {
  const CrcRegion &r = a.region;
  const CrcRegion &s = b.region;
  return a.plane == b.plane && r.stride == s.stride && r.pixelStep == s.pixelStep &&
         r.regionWidth == s.regionWidth && r.regionHeight == s.regionHeight &&
         r.startRow == s.startRow && r.startCol == s.startCol;
}

// The three passes' registers from zero, the walked ones side by side.
template <typename Engine>
FRAMESIG_ALWAYS_INLINE void SweepPasses(const uint32_t *table,
                                        const CrcPlaneRegion (&passes)[kCrcFramePasses],
                                        uint32_t passCount,
                                        uint32_t (&registers)[kCrcFramePasses]) {
  WalkedStream<Engine> streams[kCrcFramePasses] = {
      {passes[0].plane, passes[0].region},
      {passes[1].plane, passes[1].region},
      {passes[2].plane, passes[2].region},
  };
  bool walked[kCrcFramePasses];
  for (uint32_t i = 0; i < passCount; ++i) {
    walked[i] = WalkedEngineTakes<Engine>(passes[i].region);
    if (walked[i]) {
      streams[i].Begin(0);
    } else {
      registers[i] =
          ComputePlaneCRCGeneric(table, 0, passes[i].plane, passes[i].region) ^ kCrcFinalXor;
    }
  }
  bool open = true;
  while (open) {
    open = false;
    for (uint32_t i = 0; i < passCount; ++i) {
      if (walked[i]) {
        streams[i].Step();
        open = open || streams[i].Open();
      }
    }
  }
  for (uint32_t i = 0; i < passCount; ++i) {
    if (walked[i]) {
      registers[i] = streams[i].End(table);
    }
  }
}

template <typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t
ComputeFrameCRCSwept(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  for (const CrcPlaneRegion &pass : passes) {
    if (!WalkSupports(pass.region)) {
      uint32_t crc = 0;
      for (const CrcPlaneRegion &each : passes) {
        crc = ComputePlaneCRCWalked<Engine>(table, crc, each.plane, each.region);
      }
      return crc;
    }
  }
  constexpr uint32_t kLast = kCrcFramePasses - 1;
  const bool lastRepeats = SameSamples(passes[kLast - 1], passes[kLast]);
  uint32_t registers[kCrcFramePasses];
  SweepPasses<Engine>(table, passes, lastRepeats ? kLast : kCrcFramePasses, registers);
  if (lastRepeats) {
    registers[kLast] = registers[kLast - 1];
  }

  uint32_t crc = registers[0] ^ kCrcFinalXor;
  uint64_t shiftedBytes = 0;
  uint32_t shift = 1;
  for (uint32_t i = 1; i < kCrcFramePasses; ++i) {
    const uint64_t bytes = SampleCount(passes[i].region);
    if (bytes != shiftedBytes) {
      shiftedBytes = bytes;
      shift = ByteShiftPower<Engine>(bytes);
    }
    crc = registers[i] ^ Engine::MultiplyMod(crc, shift) ^ kCrcFinalXor;
  }
  return crc;
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_FRAME_SWEEP_H
