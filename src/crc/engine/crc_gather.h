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

// Pairs of bytes 14 apart, the two components of an interleaved plane, 16
// pairs at a time: eight loads 28 bytes apart take two pairs each, and each
// half of the loads fills one vector with its eight first components in the
// low half and its eight second ones in the high half. The last load ends at
// the group's last second component.
constexpr uint32_t kPairStep = 14;
constexpr uint32_t kPairLoads = 8;
constexpr uint32_t kPairsPerLoad = 2;
constexpr uint32_t kLoadsPerHalf = kPairLoads / 2;
constexpr uint32_t kHalfGroup = kGatherGroup / 2;

struct PairGatherPlan {
  uint8_t index[kLoadsPerHalf][kGatherGroup] = {};  // by load within its half
};

constexpr PairGatherPlan MakePairGatherPlan() {
  PairGatherPlan plan;
  for (uint32_t load = 0; load < kLoadsPerHalf; ++load) {
    for (uint32_t i = 0; i < kGatherGroup; ++i) {
      plan.index[load][i] = kShuffleZero;
    }
    for (uint32_t pair = 0; pair < kPairsPerLoad; ++pair) {
      const uint32_t slot = load * kPairsPerLoad + pair;
      plan.index[load][slot] = static_cast<uint8_t>(pair * kPairStep);
      plan.index[load][kHalfGroup + slot] = static_cast<uint8_t>(pair * kPairStep + 1);
    }
  }
  return plan;
}

constexpr PairGatherPlan kPairGatherPlan = MakePairGatherPlan();
static_assert((kPairLoads - 1) * kPairsPerLoad * kPairStep + kGatherGroup ==
                  (kGatherGroup - 1) * kPairStep + 2,
              "the last load ends at the last second component");

// The architecture's byte shuffle, as a struct:
//
//   using Vector = ...;                          // 16 bytes
//   static Vector Load(const uint8_t *bytes);    // unaligned
//   static Vector Shuffle(Vector bytes, Vector index);  // kShuffleZero gives 0
//   static Vector Or(Vector a, Vector b);
//   static void Store(uint8_t *bytes, Vector v);
//   static Vector LowHalves(Vector a, Vector b);   // a's low 8 bytes, then b's
//   static Vector HighHalves(Vector a, Vector b);  // a's high 8 bytes, then b's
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

// Copies whole groups of 16 pairs of a run, the first bytes to out and the
// second ones to outNext, prefetching as GatherGroups does; returns the
// number of pairs copied.
template <typename Shuffler>
FRAMESIG_ALWAYS_INLINE uint32_t GatherPairGroups(const uint8_t *source, uint8_t *out,
                                                 uint8_t *outNext, uint32_t count, size_t ahead) {
  using Vector = typename Shuffler::Vector;
  constexpr uint32_t kGroupBytes = kGatherGroup * kPairStep;
  constexpr uint32_t kLoadBytes = kPairsPerLoad * kPairStep;
  Vector index[kLoadsPerHalf];
#pragma GCC unroll 4
  for (uint32_t k = 0; k < kLoadsPerHalf; ++k) {
    index[k] = Shuffler::Load(kPairGatherPlan.index[k]);
  }
  uint32_t done = 0;
  for (; done + kGatherGroup <= count; done += kGatherGroup) {
    const uint8_t *group = source + size_t{done} * kPairStep;
#pragma GCC unroll 4
    for (uint32_t line = 0; line < kGroupBytes; line += kCacheLineBytes) {
      __builtin_prefetch(group + ahead + line);
    }
    Vector half[2];
#pragma GCC unroll 2
    for (uint32_t h = 0; h < 2; ++h) {
      const uint8_t *loads = group + h * kLoadsPerHalf * kLoadBytes;
      half[h] = Shuffler::Shuffle(Shuffler::Load(loads), index[0]);
#pragma GCC unroll 4
      for (uint32_t k = 1; k < kLoadsPerHalf; ++k) {
        half[h] = Shuffler::Or(half[h],
                               Shuffler::Shuffle(Shuffler::Load(loads + k * kLoadBytes), index[k]));
      }
    }
    Shuffler::Store(out + done, Shuffler::LowHalves(half[0], half[1]));
    Shuffler::Store(outNext + done, Shuffler::HighHalves(half[0], half[1]));
  }
  return done;
}

// A SampleWalk pair run copy: the samples of a run to out and the bytes one
// after them to outNext.
template <typename Shuffler>
FRAMESIG_ALWAYS_INLINE void GatherPairRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                          uint8_t *outNext, uint32_t count, size_t ahead) {
  uint32_t done = 0;
  if (step == kPairStep) {
    done = GatherPairGroups<Shuffler>(source, out, outNext, count, ahead);
  }
  const uint8_t *rest = source + size_t{done} * step;
  CopySamples(rest, step, out + done, count - done);
  CopySamples(rest + 1, step, outNext + done, count - done);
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
