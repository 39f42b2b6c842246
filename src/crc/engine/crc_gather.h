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
// The 16 samples from group on, by the plan's loads and shuffles.
template <const GatherPlan &kPlan, typename Shuffler>
FRAMESIG_ALWAYS_INLINE typename Shuffler::Vector GatherSamples(
    const uint8_t *group, const typename Shuffler::Vector (&index)[kPlan.loads]) {
  typename Shuffler::Vector samples =
      Shuffler::Shuffle(Shuffler::Load(group + kPlan.offset[0]), index[0]);
#pragma GCC unroll 16
  for (uint32_t k = 1; k < kPlan.loads; ++k) {
    samples =
        Shuffler::Or(samples, Shuffler::Shuffle(Shuffler::Load(group + kPlan.offset[k]), index[k]));
  }
  return samples;
}

// Runs gather(group, first) for the groups of kGroup samples of a run of
// count samples kStep bytes apart, first being the group's first sample,
// and prefetches each group's bytes moved by ahead. A run of at least kGroup
// samples is copied whole: its last group ends at its last sample and
// overlaps the one before, writing the same bytes again. Returns the number
// of samples copied.
// Prefetches the bytes of a group of kGroup samples kStep bytes apart.
template <uint32_t kGroup, uint32_t kStep>
FRAMESIG_ALWAYS_INLINE void PrefetchGroup(const uint8_t *group) {
  constexpr uint32_t kGroupBytes = kGroup * kStep;
#pragma GCC unroll 8
  for (uint32_t line = 0; line < kGroupBytes; line += kCacheLineBytes) {
    __builtin_prefetch(group + line);
  }
}

template <uint32_t kGroup, uint32_t kStep, typename Gather>
FRAMESIG_ALWAYS_INLINE uint32_t GatherEachGroup(const uint8_t *source, uint32_t count, size_t ahead,
                                                const Gather &gather) {
  uint32_t done = 0;
  for (; done + kGroup <= count; done += kGroup) {
    const uint8_t *group = source + size_t{done} * kStep;
    PrefetchGroup<kGroup, kStep>(group + ahead);
    gather(group, done);
  }
  if (done < count && count >= kGroup) {
    const uint32_t last = count - kGroup;
    gather(source + size_t{last} * kStep, last);
    done = count;
  }
  return done;
}

// The gathers with 16-byte vectors as the row fold (crc_row_fold.h) uses
// them: the shuffle indices loaded once, and each group's samples into
// registers, one per output. The run copies below store what they gather.
template <const GatherPlan &kPlan, typename Shuffler>
class NarrowGather {
 public:
  static constexpr uint32_t kStep = kPlan.step;
  static constexpr uint32_t kOutputs = 1;
  // Its samples come in order, and the row fold reverses each group: a
  // second set of indices in fold order measured slower with SSE's sixteen
  // registers, as one more shuffle per group costs less than the spills.
  static constexpr bool kOrdersInterior = false;
  using Vector = typename Shuffler::Vector;

  FRAMESIG_ALWAYS_INLINE NarrowGather() {
#pragma GCC unroll 16
    for (uint32_t k = 0; k < kPlan.loads; ++k) {
      index_[k] = Shuffler::Load(kPlan.index[k]);
    }
  }

  FRAMESIG_ALWAYS_INLINE void operator()(const uint8_t *group, Vector (&samples)[kOutputs]) const {
    samples[0] = GatherSamples<kPlan, Shuffler>(group, index_);
  }

 private:
  Vector index_[kPlan.loads];
};

// Copies the samples of a run 16 at a time (GatherEachGroup); returns the
// number of samples copied.
template <const GatherPlan &kPlan, typename Shuffler>
FRAMESIG_ALWAYS_INLINE uint32_t GatherGroups(const uint8_t *source, uint8_t *out, uint32_t count,
                                             size_t ahead) {
  struct Group {
    NarrowGather<kPlan, Shuffler> gather;
    uint8_t *out;
    FRAMESIG_ALWAYS_INLINE void operator()(const uint8_t *group, uint32_t first) const {
      typename Shuffler::Vector samples[1];
      gather(group, samples);
      Shuffler::Store(out + first, samples[0]);
    }
  } group{{}, out};
  return GatherEachGroup<kGatherGroup, kPlan.step>(source, count, ahead, group);
}

// The 16 pairs from group on: the first bytes to first, the second ones to
// second.
template <typename Shuffler>
FRAMESIG_ALWAYS_INLINE void GatherPairSamples(
    const uint8_t *group, const typename Shuffler::Vector (&index)[kLoadsPerHalf],
    typename Shuffler::Vector &first, typename Shuffler::Vector &second) {
  constexpr uint32_t kLoadBytes = kPairsPerLoad * kPairStep;
  typename Shuffler::Vector half[2];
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
  first = Shuffler::LowHalves(half[0], half[1]);
  second = Shuffler::HighHalves(half[0], half[1]);
}

// The two components of an interleaved plane, 16 pairs at a time.
template <typename Shuffler>
class NarrowPairGather {
 public:
  static constexpr uint32_t kStep = kPairStep;
  static constexpr uint32_t kOutputs = 2;
  static constexpr bool kOrdersInterior = false;
  using Vector = typename Shuffler::Vector;

  FRAMESIG_ALWAYS_INLINE NarrowPairGather() {
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kLoadsPerHalf; ++k) {
      index_[k] = Shuffler::Load(kPairGatherPlan.index[k]);
    }
  }

  FRAMESIG_ALWAYS_INLINE void operator()(const uint8_t *group, Vector (&samples)[kOutputs]) const {
    GatherPairSamples<Shuffler>(group, index_, samples[0], samples[1]);
  }

 private:
  Vector index_[kLoadsPerHalf];
};

// Copies the pairs of a run 16 at a time, the first bytes to out and the
// second ones to outNext (GatherEachGroup); returns the number of pairs
// copied.
template <typename Shuffler>
FRAMESIG_ALWAYS_INLINE uint32_t GatherPairGroups(const uint8_t *source, uint8_t *out,
                                                 uint8_t *outNext, uint32_t count, size_t ahead) {
  struct Group {
    NarrowPairGather<Shuffler> gather;
    uint8_t *out;
    uint8_t *outNext;
    FRAMESIG_ALWAYS_INLINE void operator()(const uint8_t *group, uint32_t first) const {
      typename Shuffler::Vector samples[2];
      gather(group, samples);
      Shuffler::Store(out + first, samples[0]);
      Shuffler::Store(outNext + first, samples[1]);
    }
  } group{{}, out, outNext};
  return GatherEachGroup<kGatherGroup, kPairStep>(source, count, ahead, group);
}

// What a row kernel of 16-sample groups (crc_row_fold.h) takes from the
// shuffler: the group, and the gathers of pixel steps 1 and 2 and of pairs.
template <typename Shuffler>
struct NarrowRowGathers {
  static constexpr uint32_t kGroup = kGatherGroup;
  using Gather7 = NarrowGather<kGatherPlan7, Shuffler>;
  using Gather14 = NarrowGather<kGatherPlan14, Shuffler>;
  using PairGather = NarrowPairGather<Shuffler>;
};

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
