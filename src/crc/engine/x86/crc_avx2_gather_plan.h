// The plan for collecting 32 samples that lie `step` bytes apart with
// 32-byte loads and VPSHUFB, worked out at compile time.
//
// The loads are 32 bytes apart, the last one moved back to end at the
// group's last sample, so they read the group's bytes once each and none
// past its last sample. VPSHUFB moves bytes only within a 16-byte lane,
// while a sample may sit in the other lane of its load than it has in the
// output (samples 0 to 15 fill the low lane, 16 to 31 the high one). So each
// shuffled load goes to one of three registers:
//
//   kLowHalf   samples of the low output lane, in either lane of the load
//   kHighHalf  samples of the high output lane, likewise
//   kInPlace   samples already in their output lane
//
// each sample at its output position within whichever lane it came in. The
// two halves' lanes are then merged with two lane permutes and ORed with
// the in-place register: two permutes per 32 samples, where filling the
// lanes from two 16-byte loads costs one insert per shuffle.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_PLAN_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_PLAN_H

#include <stdint.h>

#include "crc/engine/crc_gather.h"

namespace framesig {
namespace x86 {

constexpr uint32_t kLaneBytes = 16;
constexpr uint32_t kWideLoadBytes = 2 * kLaneBytes;
constexpr uint32_t kWideGroup = 2 * kGatherGroup;
// A load may serve both halves, so a plan has at most two entries per
// sample.
constexpr uint32_t kMaxWideEntries = 2 * kWideGroup;

enum class LaneTarget : uint8_t { kLowHalf, kHighHalf, kInPlace };

struct WideGatherPlan {
  uint32_t step = 0;
  uint32_t entries = 0;
  uint32_t offset[kMaxWideEntries] = {};  // byte offset of each entry's load
  LaneTarget target[kMaxWideEntries] = {};
  uint8_t index[kMaxWideEntries][kWideLoadBytes] = {};  // per lane, as VPSHUFB takes it
};

// Adds an entry taking samples [first, end) of the load at start, with the
// samples of output half `half` only unless half is negative.
constexpr void AddWideEntry(WideGatherPlan &plan, uint32_t start, uint32_t first, uint32_t end,
                            int half, LaneTarget target) {
  const uint32_t entry = plan.entries++;
  plan.offset[entry] = start;
  plan.target[entry] = target;
  for (uint32_t i = 0; i < kWideLoadBytes; ++i) {
    plan.index[entry][i] = kShuffleZero;
  }
  for (uint32_t sample = first; sample < end; ++sample) {
    if (half >= 0 && sample / kGatherGroup != static_cast<uint32_t>(half)) {
      continue;
    }
    const uint32_t byte = sample * plan.step - start;
    const uint32_t lane = byte / kLaneBytes;
    plan.index[entry][lane * kLaneBytes + sample % kGatherGroup] =
        static_cast<uint8_t>(byte - lane * kLaneBytes);
  }
}

constexpr WideGatherPlan MakeWideGatherPlan(uint32_t step) {
  WideGatherPlan plan;
  plan.step = step;
  const uint32_t last = (kWideGroup - 1) * step;
  uint32_t sample = 0;
  for (uint32_t load = 0; sample < kWideGroup; ++load) {
    uint32_t start = load * kWideLoadBytes;
    if (start + kWideLoadBytes > last + 1) {
      start = last + 1 - kWideLoadBytes;
    }
    uint32_t end = sample;
    bool crossed = false;
    for (; end < kWideGroup && end * step < start + kWideLoadBytes; ++end) {
      crossed = crossed || (end * step - start) / kLaneBytes != end / kGatherGroup;
    }
    if (end == sample) {
      continue;
    }
    const bool low = sample < kGatherGroup;
    const bool high = end > kGatherGroup;
    if (low && high && !crossed) {
      AddWideEntry(plan, start, sample, end, -1, LaneTarget::kInPlace);
    } else {
      if (low) {
        AddWideEntry(plan, start, sample, end, 0, LaneTarget::kLowHalf);
      }
      if (high) {
        AddWideEntry(plan, start, sample, end, 1, LaneTarget::kHighHalf);
      }
    }
    sample = end;
  }
  return plan;
}

constexpr WideGatherPlan kWideGatherPlan7 = MakeWideGatherPlan(kGatherPlan7.step);
constexpr WideGatherPlan kWideGatherPlan14 = MakeWideGatherPlan(kGatherPlan14.step);
static_assert(kWideGatherPlan7.entries == 7, "seven loads, one shuffle each");
static_assert(kWideGatherPlan14.entries == 14, "fourteen loads, one shuffle each");

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_PLAN_H
