// The plans of the AVX2 blend gather, worked out at compile time: samples 7
// bytes apart, and pairs 14 bytes apart, read with 32-byte loads 32 bytes
// apart and merged with VPBLENDVB.
//
// Seven is prime to 32, so the 32 samples of 224 bytes sit at 32 different
// offsets modulo 32: blended together, the seven loads of those bytes leave
// every sample in one register, at its byte offset modulo 32. Sample j and
// sample j + 16 lie 112 bytes apart, 16 modulo 32, so they sit at the same
// place in the two lanes. One VPSHUFB, whose index is the same in both
// lanes, therefore moves each of them to its place in its 16-sample block,
// byte-reversed as the fold takes it (the first sample the top byte), and
// in whichever lane it sits; a lane swap and one blend put each block in
// its own lane. That is one load and one blend per 32 bytes and three
// shuffles per 32 samples, where the shuffle gather (crc_avx2_gather_plan.h)
// takes a load, a shuffle and an OR per 32 bytes.
//
// Pairs 14 bytes apart sit at even offsets modulo 32, sixteen of them in 224
// bytes, their second bytes at the odd ones: blended, the loads hold 16
// pairs. Two such registers, a and b, hold 32 pairs. The first gets b's high
// lane (a blend) and the second a's high lane and b's low one (a lane
// permute), so each output lane is filled from one lane of each; two
// shuffles and an OR then give the 32 first bytes and two more the second.
//
// The loads read each group's 224 bytes whole, up to the byte before the
// next group's first sample, so these plans serve the groups that another
// group follows in the row.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_BLEND_PLAN_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_BLEND_PLAN_H

#include <stdint.h>

#include "crc/engine/crc_gather.h"
#include "crc/engine/x86/crc_avx2_gather_plan.h"

namespace framesig {
namespace x86 {

constexpr uint32_t kBlendLoads = 7;
constexpr uint32_t kBlendSpan = kBlendLoads * kWideLoadBytes;
constexpr uint8_t kBlendTake = 0x80;  // VPBLENDVB takes the second operand's byte

// The byte of the lane a sample goes to: its block's bytes reversed.
constexpr uint32_t ReversedSlot(uint32_t sample) {
  return kGatherGroup - 1 - sample % kGatherGroup;
}

struct BlendGatherPlan {
  uint8_t take[kBlendLoads][kWideLoadBytes] = {};  // per load after the first
  uint8_t index[kWideLoadBytes] = {};
  uint8_t swap[kWideLoadBytes] = {};  // the bytes the lane swap supplies
};

constexpr BlendGatherPlan MakeBlendGatherPlan() {
  constexpr uint32_t kStep = kGatherPlan7.step;
  BlendGatherPlan plan;
  for (uint32_t sample = 0; sample < kWideGroup; ++sample) {
    const uint32_t byte = sample * kStep;
    const uint32_t at = byte % kWideLoadBytes;
    plan.take[byte / kWideLoadBytes][at] = kBlendTake;
    if (sample < kGatherGroup) {
      const bool otherLane = at >= kLaneBytes;
      for (uint32_t lane = 0; lane < 2; ++lane) {
        plan.index[lane * kLaneBytes + ReversedSlot(sample)] =
            static_cast<uint8_t>(at % kLaneBytes);
        plan.swap[lane * kLaneBytes + ReversedSlot(sample)] = otherLane ? kBlendTake : 0;
      }
    }
  }
  return plan;
}

// Whether every one of the 32 offsets modulo 32 holds one sample, and sample
// j + 16 sits in the other lane at j's place, as the plan relies on.
constexpr bool BlendOffsetsHold() {
  constexpr uint32_t kStep = kGatherPlan7.step;
  bool seen[kWideLoadBytes] = {};
  for (uint32_t sample = 0; sample < kWideGroup; ++sample) {
    const uint32_t at = sample * kStep % kWideLoadBytes;
    if (seen[at]) {
      return false;
    }
    seen[at] = true;
  }
  for (uint32_t sample = 0; sample < kGatherGroup; ++sample) {
    const uint32_t at = sample * kStep % kWideLoadBytes;
    const uint32_t partner = (sample + kGatherGroup) * kStep % kWideLoadBytes;
    if (partner % kLaneBytes != at % kLaneBytes || partner / kLaneBytes == at / kLaneBytes) {
      return false;
    }
  }
  return true;
}

static_assert(BlendOffsetsHold(), "the samples of a group fill one register");
static_assert(kWideGroup * kGatherPlan7.step == kBlendSpan, "a group's loads end at the next");

constexpr BlendGatherPlan kBlendGatherPlan = MakeBlendGatherPlan();

// Sixteen pairs per 224 bytes; two blended registers per 32 pairs.
constexpr uint32_t kBlendPairs = kBlendSpan / kPairStep;
static_assert(kBlendPairs == kGatherGroup, "sixteen pairs per blended register");

struct BlendPairPlan {
  uint8_t take[kBlendLoads][kWideLoadBytes] = {};
  // Per output (first bytes, second bytes), the shuffles of the register
  // with b's high lane and of the one with a's high lane.
  uint8_t index[2][2][kWideLoadBytes] = {};
};

constexpr BlendPairPlan MakeBlendPairPlan() {
  BlendPairPlan plan;
  for (auto &byOutput : plan.index) {
    for (auto &each : byOutput) {
      for (uint8_t &byte : each) {
        byte = kShuffleZero;
      }
    }
  }
  for (uint32_t pair = 0; pair < kBlendPairs; ++pair) {
    const uint32_t byte = pair * kPairStep;
    const uint32_t at = byte % kWideLoadBytes;
    for (uint32_t second = 0; second < 2; ++second) {
      plan.take[byte / kWideLoadBytes][at + second] = kBlendTake;
      const uint8_t from = static_cast<uint8_t>((at + second) % kLaneBytes);
      const bool high = at >= kLaneBytes;
      // Output lane 0 is a's pairs: its low lane in the first register, its
      // high one in the second. Output lane 1 is b's: its high lane in the
      // first, its low one in the second.
      const uint32_t first = high ? 1 : 0;
      plan.index[second][first][ReversedSlot(pair)] = from;
      plan.index[second][1 - first][kLaneBytes + ReversedSlot(pair)] = from;
    }
  }
  return plan;
}

constexpr BlendPairPlan kBlendPairPlan = MakeBlendPairPlan();

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_BLEND_PLAN_H
