// Copies runs of samples with NEON table lookups (crc_gather_plan.h), for
// the 64-bit Arm engines. NEON is part of every 64-bit Arm CPU.
#ifndef FRAMESIG_CRC_ARM_CRC_GATHER_NEON_H
#define FRAMESIG_CRC_ARM_CRC_GATHER_NEON_H

#include <arm_neon.h>
#include <stddef.h>
#include <stdint.h>

#include "crc/crc_gather_plan.h"
#include "crc/crc_sample_walk.h"

namespace framesig {

// Copies whole groups of 16 samples of a run with the plan's loads and
// lookups; returns the number of samples copied.
template <const GatherPlan &kPlan>
inline uint32_t GatherGroupsNeon(const uint8_t *source, uint8_t *out, uint32_t count) {
  constexpr uint32_t kLoads = kPlan.loads;
  uint8x16_t index[kLoads];
#pragma GCC unroll 16
  for (uint32_t k = 0; k < kLoads; ++k) {
    index[k] = vld1q_u8(kPlan.index[k]);
  }
  uint32_t done = 0;
  for (; done + kGatherGroup <= count; done += kGatherGroup) {
    const uint8_t *group = source + size_t{done} * kPlan.step;
    uint8x16_t samples = vqtbl1q_u8(vld1q_u8(group + kPlan.offset[0]), index[0]);
#pragma GCC unroll 16
    for (uint32_t k = 1; k < kLoads; ++k) {
      samples = vorrq_u8(samples, vqtbl1q_u8(vld1q_u8(group + kPlan.offset[k]), index[k]));
    }
    vst1q_u8(out + done, samples);
  }
  return done;
}

struct TableRunCopier {
  static void CopyRun(const uint8_t *source, uint32_t step, uint8_t *out, uint32_t count) {
    uint32_t done = 0;
    if (step == kGatherPlan7.step) {
      done = GatherGroupsNeon<kGatherPlan7>(source, out, count);
    } else if (step == kGatherPlan14.step) {
      done = GatherGroupsNeon<kGatherPlan14>(source, out, count);
    }
    CopySamples(source + size_t{done} * step, step, out + done, count - done);
  }
};

}  // namespace framesig

#endif  // FRAMESIG_CRC_ARM_CRC_GATHER_NEON_H
