// The AVX2 gather of the x86-64 engines: the plans of crc_gather.h carried
// out with VPSHUFB on two 16-byte lanes, the 16-byte PSHUFB gather finishing
// each run. Its functions, templates included, carry the AVX2 target
// attribute (a function without it may not pass 256-bit vectors); the
// engine functions that use them have it too.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_gather.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

#define FRAMESIG_TARGET_AVX2 __attribute__((target("avx2,pclmul")))

namespace framesig {
namespace x86 {

// The copies of crc_gather.h with a shuffler whose vectors hold two 16-byte
// lanes, whose byte shuffle works within each lane:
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
// place in the plan, so one shuffle and one OR serve 32 samples; the group
// left over goes through the 16-byte shuffler.
constexpr uint32_t kWideGroups = 2;
constexpr uint32_t kWideGroup = kWideGroups * kGatherGroup;

template <const GatherPlan &kPlan, typename Wide>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE uint32_t GatherWideGroups(const uint8_t *source,
                                                                      uint8_t *out, uint32_t count,
                                                                      size_t ahead) {
  constexpr uint32_t kGroupBytes = kGatherGroup * kPlan.step;
  using Vector = typename Wide::Vector;
  constexpr uint32_t kLoads = kPlan.loads;
  Vector index[kLoads];
#pragma GCC unroll 16
  for (uint32_t k = 0; k < kLoads; ++k) {
    index[k] = Wide::Broadcast(kPlan.index[k]);
  }
  uint32_t done = 0;
  for (; done + kWideGroup <= count; done += kWideGroup) {
    const uint8_t *group = source + size_t{done} * kPlan.step;
#pragma GCC unroll 4
    for (uint32_t line = 0; line < kWideGroups * kGroupBytes; line += kCacheLineBytes) {
      __builtin_prefetch(group + ahead + line);
    }
    Vector samples = Wide::Shuffle(
        Wide::LoadLanes(group + kPlan.offset[0], group + kGroupBytes + kPlan.offset[0]), index[0]);
#pragma GCC unroll 16
    for (uint32_t k = 1; k < kLoads; ++k) {
      const uint8_t *load = group + kPlan.offset[k];
      samples =
          Wide::Or(samples, Wide::Shuffle(Wide::LoadLanes(load, load + kGroupBytes), index[k]));
    }
    Wide::Store(out + done, samples);
  }
  return done;
}

template <typename Wide>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE uint32_t GatherWidePairGroups(
    const uint8_t *source, uint8_t *out, uint8_t *outNext, uint32_t count, size_t ahead) {
  using Vector = typename Wide::Vector;
  constexpr uint32_t kGroupBytes = kGatherGroup * kPairStep;
  constexpr uint32_t kLoadBytes = kPairsPerLoad * kPairStep;
  Vector index[kLoadsPerHalf];
#pragma GCC unroll 4
  for (uint32_t k = 0; k < kLoadsPerHalf; ++k) {
    index[k] = Wide::Broadcast(kPairGatherPlan.index[k]);
  }
  uint32_t done = 0;
  for (; done + kWideGroup <= count; done += kWideGroup) {
    const uint8_t *group = source + size_t{done} * kPairStep;
#pragma GCC unroll 8
    for (uint32_t line = 0; line < kWideGroups * kGroupBytes; line += kCacheLineBytes) {
      __builtin_prefetch(group + ahead + line);
    }
    Vector half[2];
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
    Wide::Store(out + done, Wide::LowHalves(half[0], half[1]));
    Wide::Store(outNext + done, Wide::HighHalves(half[0], half[1]));
  }
  return done;
}

// GatherRun and GatherPairRun with the two-lane shuffler first.
template <typename Wide, typename Narrow>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE void GatherWideRun(const uint8_t *source, uint32_t step,
                                                               uint8_t *out, uint32_t count,
                                                               size_t ahead) {
  uint32_t done = 0;
  if (step == kGatherPlan7.step) {
    done = GatherWideGroups<kGatherPlan7, Wide>(source, out, count, ahead);
    done += GatherGroups<kGatherPlan7, Narrow>(source + size_t{done} * step, out + done,
                                               count - done, ahead);
  } else if (step == kGatherPlan14.step) {
    done = GatherWideGroups<kGatherPlan14, Wide>(source, out, count, ahead);
    done += GatherGroups<kGatherPlan14, Narrow>(source + size_t{done} * step, out + done,
                                                count - done, ahead);
  }
  CopySamples(source + size_t{done} * step, step, out + done, count - done);
}

template <typename Wide, typename Narrow>
FRAMESIG_TARGET_AVX2 FRAMESIG_ALWAYS_INLINE void GatherWidePairRun(const uint8_t *source,
                                                                   uint32_t step, uint8_t *out,
                                                                   uint8_t *outNext, uint32_t count,
                                                                   size_t ahead) {
  uint32_t done = 0;
  if (step == kPairStep) {
    done = GatherWidePairGroups<Wide>(source, out, outNext, count, ahead);
    done += GatherPairGroups<Narrow>(source + size_t{done} * step, out + done, outNext + done,
                                     count - done, ahead);
  }
  const uint8_t *rest = source + size_t{done} * step;
  CopySamples(rest, step, out + done, count - done);
  CopySamples(rest + 1, step, outNext + done, count - done);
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

struct LaneRunCopier {
  FRAMESIG_TARGET_AVX2 static void CopyRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                           uint32_t count, size_t ahead) {
    GatherWideRun<ShuffleLanes, ShuffleBytes>(source, step, out, count, ahead);
  }
  FRAMESIG_TARGET_AVX2 static void CopyPairRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                               uint8_t *outNext, uint32_t count, size_t ahead) {
    GatherWidePairRun<ShuffleLanes, ShuffleBytes>(source, step, out, outNext, count, ahead);
  }
};

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H
