// The sampled CRC folded with PCLMULQDQ (x86-64).
//
// The samples are gathered with PSHUFB (crc_gather_plan.h) and folded by the
// shared loop of crc_fold_driver.h with this file's kernel. Only this file's
// functions use PCLMULQDQ, SSSE3 and SSE4.1, through target attributes, so
// the library still runs on any x86-64 CPU; crc_engines_x86.cpp checks the
// CPU before this engine is used.
#include <immintrin.h>

#include "crc/crc_engine.h"
#include "crc/crc_fold_constants.h"
#include "crc/crc_fold_driver.h"
#include "crc/crc_gather_plan.h"
#include "crc/crc_sample_walk.h"
#include "crc/crc_walked_engine.h"
#include "crc_engines_x86.h"

#define FRAMESIG_TARGET_PCLMUL __attribute__((target("pclmul,ssse3,sse4.1")))

namespace framesig {

namespace {

// pclmulqdq selectors: which 64-bit half of each operand is multiplied.
constexpr int kLowByLow = 0x00;
constexpr int kHighByHigh = 0x11;
constexpr int kLowByHigh = 0x10;
constexpr int kWordBytes = 4;
constexpr int kHalfBlockBytes = 8;
constexpr int kDegreeShift = 32;

FRAMESIG_TARGET_PCLMUL inline __m128i Load(const uint8_t *bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

// Copies whole groups of 16 samples of a run with the plan's loads and
// shuffles; returns the number of samples copied.
template <const GatherPlan &kPlan>
FRAMESIG_TARGET_PCLMUL inline uint32_t GatherGroups(const uint8_t *source, uint8_t *out,
                                                    uint32_t count) {
  constexpr uint32_t kLoads = kPlan.loads;
  __m128i index[kLoads];
#pragma GCC unroll 16
  for (uint32_t k = 0; k < kLoads; ++k) {
    index[k] = Load(kPlan.index[k]);
  }
  uint32_t done = 0;
  for (; done + kGatherGroup <= count; done += kGatherGroup) {
    const uint8_t *group = source + size_t{done} * kPlan.step;
    __m128i samples = _mm_shuffle_epi8(Load(group + kPlan.offset[0]), index[0]);
#pragma GCC unroll 16
    for (uint32_t k = 1; k < kLoads; ++k) {
      samples = _mm_or_si128(samples, _mm_shuffle_epi8(Load(group + kPlan.offset[k]), index[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + done), samples);
  }
  return done;
}

struct ShuffleRunCopier {
  FRAMESIG_TARGET_PCLMUL static void CopyRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                             uint32_t count) {
    uint32_t done = 0;
    if (step == kGatherPlan7.step) {
      done = GatherGroups<kGatherPlan7>(source, out, count);
    } else if (step == kGatherPlan14.step) {
      done = GatherGroups<kGatherPlan14>(source, out, count);
    }
    CopySamples(source + size_t{done} * step, step, out + done, count - done);
  }
};

// The instructions of the folding loop (crc_fold_driver.h).
struct PclmulFoldKernel {
  using Vector = __m128i;
  using RunCopier = ShuffleRunCopier;

  FRAMESIG_TARGET_PCLMUL static __m128i Constants(const uint64_t (&pair)[2]) {
    return _mm_set_epi64x(static_cast<long long>(pair[1]), static_cast<long long>(pair[0]));
  }

  // Loads 16 bytes as a polynomial: the first byte becomes the top 8 bits.
  FRAMESIG_TARGET_PCLMUL static __m128i LoadBlock(const uint8_t *bytes) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(Load(bytes), reverse);
  }

  FRAMESIG_TARGET_PCLMUL static __m128i StartBlock(uint32_t startValue) {
    return _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(startValue)),
                          kFoldBlockBytes - kWordBytes);
  }

  FRAMESIG_TARGET_PCLMUL static __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }

  // block * x^d mod P, as a 96-bit value, for the constant pair of d.
  FRAMESIG_TARGET_PCLMUL static __m128i Fold(__m128i block, __m128i pair) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, pair, kLowByLow),
                         _mm_clmulepi64_si128(block, pair, kHighByHigh));
  }

  // The CRC register block * x^32 mod P.
  FRAMESIG_TARGET_PCLMUL static uint32_t Reduce(__m128i block) {
    const __m128i reduce = Constants(kReduceBlock);
    const __m128i barrett = Constants(kBarrett);
    // H * (x^96 mod P) + L * x^32: 96 bits.
    const __m128i wide = _mm_xor_si128(_mm_clmulepi64_si128(block, reduce, kHighByHigh),
                                       _mm_slli_si128(_mm_move_epi64(block), kWordBytes));
    // Its top 32 bits times (x^64 mod P), plus its low 64 bits: 64 bits.
    const __m128i narrow = _mm_xor_si128(
        _mm_clmulepi64_si128(_mm_srli_si128(wide, kHalfBlockBytes), reduce, kLowByLow),
        _mm_move_epi64(wide));
    // Barrett: quotient q = ((narrow >> 32) * mu) >> 32, register = narrow + q * P.
    const __m128i product =
        _mm_clmulepi64_si128(_mm_srli_epi64(narrow, kDegreeShift), barrett, kLowByLow);
    const __m128i quotient = _mm_srli_epi64(product, kDegreeShift);
    const __m128i multiple = _mm_clmulepi64_si128(quotient, barrett, kLowByHigh);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(narrow, multiple)));
  }
};

}  // namespace

FRAMESIG_TARGET_PCLMUL uint32_t ComputePlaneCRCPclmul(const VideoCRCCheckerHandle *handle,
                                                      uint32_t startValue, const uint8_t *plane,
                                                      uint32_t stride, uint32_t pixelStep,
                                                      uint32_t regionWidth, uint32_t regionHeight,
                                                      uint32_t startRow, uint32_t startCol) {
  return ComputePlaneCRCWalked<FoldEngine<PclmulFoldKernel>>(
      handle, startValue, plane, stride, pixelStep, regionWidth, regionHeight, startRow, startCol);
}

}  // namespace framesig
