// How to collect 16 samples that lie `step` bytes apart with 16-byte loads
// and byte shuffles (PSHUFB on x86, TBL on Arm), worked out at compile time.
//
// Each load starts at a sample and takes every further sample that lies in
// its 16 bytes; the last load is moved back so that it ends at the group's
// last sample. So every byte a plan reads lies between the group's first and
// last sample, and a group never reads past the region's last sampled byte.
// A shuffle index with its top bit set yields 0 in both instruction sets.
#ifndef FRAMESIG_CRC_CRC_GATHER_PLAN_H
#define FRAMESIG_CRC_CRC_GATHER_PLAN_H

#include <stdint.h>

namespace framesig {

constexpr uint32_t kGatherGroup = 16;
constexpr uint8_t kShuffleZero = 0x80;

struct GatherPlan {
  uint32_t step = 0;
  uint32_t loads = 0;
  uint32_t offset[kGatherGroup] = {};              // byte offset of each load
  uint8_t index[kGatherGroup][kGatherGroup] = {};  // per load: source byte of each sample
};

constexpr GatherPlan MakeGatherPlan(uint32_t step) {
  GatherPlan plan;
  plan.step = step;
  const uint32_t last = (kGatherGroup - 1) * step;
  uint32_t sample = 0;
  while (sample < kGatherGroup) {
    uint32_t start = sample * step;
    if (start + kGatherGroup > last + 1) {
      start = last + 1 - kGatherGroup;
    }
    const uint32_t load = plan.loads++;
    plan.offset[load] = start;
    for (uint32_t i = 0; i < kGatherGroup; ++i) {
      plan.index[load][i] = kShuffleZero;
    }
    while (sample < kGatherGroup && sample * step < start + kGatherGroup) {
      plan.index[load][sample] = static_cast<uint8_t>(sample * step - start);
      ++sample;
    }
  }
  return plan;
}

// The plans for the two sample spacings of the frame check: every seventh
// byte of a plane (pixel step 1) and of one component of two interleaved
// ones (pixel step 2).
constexpr GatherPlan kGatherPlan7 = MakeGatherPlan(7);
constexpr GatherPlan kGatherPlan14 = MakeGatherPlan(14);
static_assert(kGatherPlan7.loads == 6, "three samples per load, one for the last");
static_assert(kGatherPlan14.loads == 8, "two samples per load");

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_GATHER_PLAN_H
