// The shared gather (crc_gather.h) with NEON table lookups, for the 64-bit
// Arm engines. NEON is part of every 64-bit Arm CPU.
#ifndef FRAMESIG_CRC_ENGINE_ARM_CRC_GATHER_NEON_H
#define FRAMESIG_CRC_ENGINE_ARM_CRC_GATHER_NEON_H

#include <arm_neon.h>
#include <stdint.h>

#include "crc/engine/crc_gather.h"

namespace framesig {

struct TableLookupBytes {
  using Vector = uint8x16_t;
  static uint8x16_t Load(const uint8_t *bytes) { return vld1q_u8(bytes); }
  static uint8x16_t Shuffle(uint8x16_t bytes, uint8x16_t index) { return vqtbl1q_u8(bytes, index); }
  static uint8x16_t Or(uint8x16_t a, uint8x16_t b) { return vorrq_u8(a, b); }
  static void Store(uint8_t *bytes, uint8x16_t v) { vst1q_u8(bytes, v); }
};

struct TableRunCopier {
  static void CopyRun(const uint8_t *source, uint32_t step, uint8_t *out, uint32_t count,
                      size_t ahead) {
    GatherRun<TableLookupBytes>(source, step, out, count, ahead);
  }
};

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_ARM_CRC_GATHER_NEON_H
