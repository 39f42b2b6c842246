// Collecting 16 samples that lie `step` bytes apart with 16-byte loads and
// byte shuffles (PSHUFB on x86, TBL on Arm): the plan of loads, worked out at
// compile time, and the copy of a run of samples that follows it.
//
// Each load starts at a sample and takes every further sample that lies in
// its 16 bytes; the last load is moved back so that it ends at the group's
// last sample. So every byte a plan reads lies between the group's first and
// last sample, and a group never reads past the region's last sampled byte.
// A shuffle index with its top bit set yields 0 in both instruction sets.
#ifndef FRAMESIG_CRC_ENGINE_CRC_GATHER_H
#define FRAMESIG_CRC_ENGINE_CRC_GATHER_H

#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_sample_walk.h"

namespace framesig {

constexpr uint32_t kGatherGroup = 16;
constexpr uint8_t kShuffleZero = 0x80;
// Prefetches go one per cache line.
constexpr uint32_t kCacheLineBytes = 64;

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

// The architecture's byte shuffle, as a struct:
//
//   using Vector = ...;                          // 16 bytes
//   static Vector Load(const uint8_t *bytes);    // unaligned
//   static Vector Shuffle(Vector bytes, Vector index);  // kShuffleZero gives 0
//   static Vector Or(Vector a, Vector b);
//   static void Store(uint8_t *bytes, Vector v);
//
// Copies whole groups of 16 samples of a run with the plan's loads and
// shuffles, prefetching each group's bytes moved by ahead; returns the
// number of samples copied.
template <const GatherPlan &kPlan, typename Shuffler>
FRAMESIG_ALWAYS_INLINE uint32_t GatherGroups(const uint8_t *source, uint8_t *out, uint32_t count,
                                             size_t ahead) {
  constexpr uint32_t kGroupBytes = kGatherGroup * kPlan.step;
  using Vector = typename Shuffler::Vector;
  constexpr uint32_t kLoads = kPlan.loads;
  Vector index[kLoads];
#pragma GCC unroll 16
  for (uint32_t k = 0; k < kLoads; ++k) {
    index[k] = Shuffler::Load(kPlan.index[k]);
  }
  uint32_t done = 0;
  for (; done + kGatherGroup <= count; done += kGatherGroup) {
    const uint8_t *group = source + size_t{done} * kPlan.step;
#pragma GCC unroll 4
    for (uint32_t line = 0; line < kGroupBytes; line += kCacheLineBytes) {
      __builtin_prefetch(group + ahead + line);
    }
    Vector samples = Shuffler::Shuffle(Shuffler::Load(group + kPlan.offset[0]), index[0]);
#pragma GCC unroll 16
    for (uint32_t k = 1; k < kLoads; ++k) {
      samples = Shuffler::Or(samples,
                             Shuffler::Shuffle(Shuffler::Load(group + kPlan.offset[k]), index[k]));
    }
    Shuffler::Store(out + done, samples);
  }
  return done;
}

// A SampleWalk run copy (crc_sample_walk.h): the spacings the frame check uses
// go through their plans, the rest of the run byte by byte.
template <typename Shuffler>
FRAMESIG_ALWAYS_INLINE void GatherRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                      uint32_t count, size_t ahead) {
  uint32_t done = 0;
  if (step == kGatherPlan7.step) {
    done = GatherGroups<kGatherPlan7, Shuffler>(source, out, count, ahead);
  } else if (step == kGatherPlan14.step) {
    done = GatherGroups<kGatherPlan14, Shuffler>(source, out, count, ahead);
  }
  CopySamples(source + size_t{done} * step, step, out + done, count - done);
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_GATHER_H
