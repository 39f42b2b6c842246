// The AVX2 gather of the x86-64 engines: single samples 32 at a time from
// 32-byte loads (crc_avx2_gather_plan.h), pairs by the plan of crc_gather.h
// carried out on two 16-byte lanes, and the 16-byte PSHUFB gather for what a
// run has left. Its functions, templates included, carry the AVX2 target
// attribute (a function without it may not pass 256-bit vectors); the
// engine functions that use them have it too.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_gather.h"
#include "crc/engine/x86/crc_avx2_blend_plan.h"
#include "crc/engine/x86/crc_avx2_gather_plan.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

#define FRAMESIG_TARGET_AVX2 __attribute__((target("avx2,pclmul")))

namespace framesig {
namespace x86 {

// The 32 samples from group on, by kPlan (crc_avx2_gather_plan.h).
template <const WideGatherPlan &kPlan>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE __m256i
GatherWideSamples(const uint8_t *group, const __m256i (&index)[kPlan.entries]) {
  __m256i half[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
  __m256i inPlace = _mm256_setzero_si256();
#pragma GCC unroll 16
  for (uint32_t k = 0; k < kPlan.entries; ++k) {
    const __m256i samples = _mm256_shuffle_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group + kPlan.offset[k])), index[k]);
    if (kPlan.target[k] == LaneTarget::kInPlace) {
      inPlace = _mm256_or_si256(inPlace, samples);
    } else {
      __m256i &into = half[kPlan.target[k] == LaneTarget::kHighHalf ? 1 : 0];
      into = _mm256_or_si256(into, samples);
    }
  }
  const __m256i lowLanes = _mm256_permute2x128_si256(half[0], half[1], 0x20);
  const __m256i highLanes = _mm256_permute2x128_si256(half[0], half[1], 0x31);
  return _mm256_or_si256(inPlace, _mm256_or_si256(lowLanes, highLanes));
}

// The gather of the row fold (crc_row_fold.h) with 32-byte vectors, as
// NarrowGather (crc_gather.h); the run copy below stores what it gathers.
template <const WideGatherPlan &kPlan>
class WideGather {
 public:
  static constexpr uint32_t kStep = kPlan.step;
  static constexpr uint32_t kOutputs = 1;
  static constexpr bool kOrdersInterior = false;

  FRAMESIG_TARGET_AVX2 WideGather() {
#pragma GCC unroll 16
    for (uint32_t k = 0; k < kPlan.entries; ++k) {
      index_[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kPlan.index[k]));
    }
  }

  FRAMESIG_TARGET_AVX2 void operator()(const uint8_t *group, __m256i (&samples)[kOutputs]) const {
    samples[0] = GatherWideSamples<kPlan>(group, index_);
  }

 private:
  __m256i index_[kPlan.entries];
};

FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE __m256i LoadWide(const uint8_t *bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
}

// A group's 224 bytes blended into one register (crc_avx2_blend_plan.h).
template <typename Take>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE __m256i BlendLoads(const uint8_t *group,
                                                               const Take &take) {
  __m256i blended = LoadWide(group);
#pragma GCC unroll 8
  for (uint32_t k = 1; k < kBlendLoads; ++k) {
    blended = _mm256_blendv_epi8(blended, LoadWide(group + k * kWideLoadBytes), take[k]);
  }
  return blended;
}

// The row fold's gather of samples 7 bytes apart: a group another group
// follows by the blend plan, already in fold order; the row's last one by
// the shuffle plan kEdgePlan.
template <const WideGatherPlan &kEdgePlan>
class BlendGather : public WideGather<kEdgePlan> {
  static_assert(kEdgePlan.step == kGatherPlan7.step, "the blend plan is for samples 7 bytes apart");

 public:
  static constexpr uint32_t kOutputs = 1;
  static constexpr bool kOrdersInterior = true;

  FRAMESIG_TARGET_AVX2 BlendGather() {
#pragma GCC unroll 8
    for (uint32_t k = 1; k < kBlendLoads; ++k) {
      take_[k] = LoadWide(kBlendGatherPlan.take[k]);
    }
    index_ = LoadWide(kBlendGatherPlan.index);
    swap_ = LoadWide(kBlendGatherPlan.swap);
  }

  FRAMESIG_TARGET_AVX2 void Interior(const uint8_t *group, __m256i (&samples)[kOutputs]) const {
    const __m256i placed = _mm256_shuffle_epi8(BlendLoads(group, take_), index_);
    const __m256i swapped = _mm256_permute4x64_epi64(placed, kSwapLanes);
    samples[0] = _mm256_blendv_epi8(placed, swapped, swap_);
  }

 private:
  static constexpr int kSwapLanes = 0x4E;  // 64-bit words 2, 3, 0, 1
  __m256i take_[kBlendLoads];              // the first unused: the blend starts from that load
  __m256i index_;
  __m256i swap_;
};

// Copies the samples of a run 32 at a time (GatherEachGroup); returns the
// number of samples copied. The group's call carries the AVX2 target and is
// inlined once GatherEachGroup is.
template <const WideGatherPlan &kPlan>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE uint32_t GatherWideGroups(const uint8_t *source,
                                                                      uint8_t *out, uint32_t count,
                                                                      size_t ahead) {
  struct Group {
    WideGather<kPlan> gather;
    uint8_t *out;
    FRAMESIG_TARGET_AVX2 void operator()(const uint8_t *group, uint32_t first) const {
      __m256i samples[1];
      gather(group, samples);
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + first), samples[0]);
    }
  } group{{}, out};
  return GatherEachGroup<kWideGroup, kPlan.step>(source, count, ahead, group);
}

// The 32 pairs from group on, the first components to first and the second
// ones to second: crc_gather.h's pair gather with a shuffler whose vectors
// hold two 16-byte lanes, whose byte shuffle works within each lane:
//
//   using Vector = ...;                                        // 32 bytes
//   static Vector LoadLanes(const uint8_t *low, const uint8_t *high);  // 16 each
//   static Vector Broadcast(const uint8_t *index);  // the same 16 bytes in both
//   static Vector Shuffle(Vector bytes, Vector index);  // per lane
//   static Vector Or(Vector a, Vector b);
//   static void Store(uint8_t *bytes, Vector v);
//   static Vector LowHalves(Vector a, Vector b);   // per lane
//   static Vector HighHalves(Vector a, Vector b);  // per lane
//
// Each load pair fills the lanes from two consecutive groups at the same
// place in the plan, so one shuffle and one OR serve both; a run shorter
// than 32 pairs goes through the 16-byte shuffler.
template <typename Wide>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE void GatherWidePairSamples(
    const uint8_t *group, const typename Wide::Vector (&index)[kLoadsPerHalf],
    typename Wide::Vector &first, typename Wide::Vector &second) {
  constexpr uint32_t kGroupBytes = kGatherGroup * kPairStep;
  constexpr uint32_t kLoadBytes = kPairsPerLoad * kPairStep;
  typename Wide::Vector half[2];
#pragma GCC unroll 2
  for (uint32_t h = 0; h < 2; ++h) {
    const uint8_t *loads = group + h * kLoadsPerHalf * kLoadBytes;
    half[h] = Wide::Shuffle(Wide::LoadLanes(loads, loads + kGroupBytes), index[0]);
#pragma GCC unroll 4
    for (uint32_t k = 1; k < kLoadsPerHalf; ++k) {
      const uint8_t *load = loads + k * kLoadBytes;
      half[h] =
          Wide::Or(half[h], Wide::Shuffle(Wide::LoadLanes(load, load + kGroupBytes), index[k]));
    }
  }
  first = Wide::LowHalves(half[0], half[1]);
  second = Wide::HighHalves(half[0], half[1]);
}

struct ShuffleLanes {
  using Vector = __m256i;
  FRAMESIG_TARGET_AVX2 static __m256i LoadLanes(const uint8_t *low, const uint8_t *high) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(high),
                               reinterpret_cast<const __m128i *>(low));
  }
  FRAMESIG_TARGET_AVX2 static __m256i Broadcast(const uint8_t *index) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(index)));
  }
  FRAMESIG_TARGET_AVX2 static __m256i Shuffle(__m256i bytes, __m256i index) {
    return _mm256_shuffle_epi8(bytes, index);
  }
  FRAMESIG_TARGET_AVX2 static __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
  FRAMESIG_TARGET_AVX2 static void Store(uint8_t *bytes, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes), v);
  }
  FRAMESIG_TARGET_AVX2 static __m256i LowHalves(__m256i a, __m256i b) {
    return _mm256_unpacklo_epi64(a, b);
  }
  FRAMESIG_TARGET_AVX2 static __m256i HighHalves(__m256i a, __m256i b) {
    return _mm256_unpackhi_epi64(a, b);
  }
};

// The pair gather of the row fold, as NarrowPairGather (crc_gather.h); a
// group another group follows goes by the blend plan, in fold order.
class WidePairGather {
 public:
  static constexpr uint32_t kStep = kPairStep;
  static constexpr uint32_t kOutputs = 2;
  static constexpr bool kOrdersInterior = true;

  FRAMESIG_TARGET_AVX2 WidePairGather() {
#pragma GCC unroll 4
    for (uint32_t k = 0; k < kLoadsPerHalf; ++k) {
      index_[k] = ShuffleLanes::Broadcast(kPairGatherPlan.index[k]);
    }
#pragma GCC unroll 8
    for (uint32_t k = 1; k < kBlendLoads; ++k) {
      take_[k] = LoadWide(kBlendPairPlan.take[k]);
    }
#pragma GCC unroll 2
    for (uint32_t output = 0; output < kOutputs; ++output) {
      blendIndex_[output][0] = LoadWide(kBlendPairPlan.index[output][0]);
      blendIndex_[output][1] = LoadWide(kBlendPairPlan.index[output][1]);
    }
  }

  FRAMESIG_TARGET_AVX2 void operator()(const uint8_t *group, __m256i (&samples)[kOutputs]) const {
    GatherWidePairSamples<ShuffleLanes>(group, index_, samples[0], samples[1]);
  }

  FRAMESIG_TARGET_AVX2 void Interior(const uint8_t *group, __m256i (&samples)[kOutputs]) const {
    const __m256i a = BlendLoads(group, take_);
    const __m256i b = BlendLoads(group + kBlendSpan, take_);
    const __m256i withHighB = _mm256_blend_epi32(a, b, kHighLaneWords);
    const __m256i withHighA = _mm256_permute2x128_si256(a, b, kHighAThenLowB);
#pragma GCC unroll 2
    for (uint32_t output = 0; output < kOutputs; ++output) {
      samples[output] = _mm256_or_si256(_mm256_shuffle_epi8(withHighB, blendIndex_[output][0]),
                                        _mm256_shuffle_epi8(withHighA, blendIndex_[output][1]));
    }
  }

 private:
  static constexpr int kHighLaneWords = 0xF0;  // 32-bit words 4 to 7 from b
  static constexpr int kHighAThenLowB = 0x21;  // a's high lane, then b's low one
  __m256i index_[kLoadsPerHalf];
  __m256i take_[kBlendLoads];  // the first unused
  __m256i blendIndex_[kOutputs][2];
};

// Copies the pairs of a run 32 at a time (GatherEachGroup), as
// GatherWideGroups does the samples; returns the number of pairs copied.
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE uint32_t GatherWidePairGroups(
    const uint8_t *source, uint8_t *out, uint8_t *outNext, uint32_t count, size_t ahead) {
  struct Group {
    WidePairGather gather;
    uint8_t *out;
    uint8_t *outNext;
    FRAMESIG_TARGET_AVX2 void operator()(const uint8_t *group, uint32_t first) const {
      __m256i samples[2];
      gather(group, samples);
      ShuffleLanes::Store(out + first, samples[0]);
      ShuffleLanes::Store(outNext + first, samples[1]);
    }
  } group{{}, out, outNext};
  return GatherEachGroup<kWideGroup, kPairStep>(source, count, ahead, group);
}

// GatherRun and GatherPairRun with the two-lane gathers first.
template <typename Narrow>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE void GatherWideRun(const uint8_t *source, uint32_t step,
                                                               uint8_t *out, uint32_t count,
                                                               size_t ahead) {
  uint32_t done = 0;
  if (step == kGatherPlan7.step) {
    done = GatherWideGroups<kWideGatherPlan7>(source, out, count, ahead);
    done += GatherGroups<kGatherPlan7, Narrow>(source + size_t{done} * step, out + done,
                                               count - done, ahead);
  } else if (step == kGatherPlan14.step) {
    done = GatherWideGroups<kWideGatherPlan14>(source, out, count, ahead);
    done += GatherGroups<kGatherPlan14, Narrow>(source + size_t{done} * step, out + done,
                                                count - done, ahead);
  }
  CopySamples(source + size_t{done} * step, step, out + done, count - done);
}

template <typename Narrow>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE void GatherWidePairRun(const uint8_t *source,
                                                                   uint32_t step, uint8_t *out,
                                                                   uint8_t *outNext, uint32_t count,
                                                                   size_t ahead) {
  uint32_t done = 0;
  if (step == kPairStep) {
    done = GatherWidePairGroups(source, out, outNext, count, ahead);
    done += GatherPairGroups<Narrow>(source + size_t{done} * step, out + done, outNext + done,
                                     count - done, ahead);
  }
  const uint8_t *rest = source + size_t{done} * step;
  CopySamples(rest, step, out + done, count - done);
  CopySamples(rest + 1, step, outNext + done, count - done);
}

struct LaneRunCopier {
  FRAMESIG_TARGET_AVX2 static void CopyRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                           uint32_t count, size_t ahead) {
    GatherWideRun<ShuffleBytes>(source, step, out, count, ahead);
  }
  FRAMESIG_TARGET_AVX2 static void CopyPairRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                               uint8_t *outNext, uint32_t count, size_t ahead) {
    GatherWidePairRun<ShuffleBytes>(source, step, out, outNext, count, ahead);
  }
};

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H
