// The PCLMULQDQ folding and row kernels and the PSHUFB gather of the x86-64
// engines, shared by the engine files. Their functions carry the PCLMULQDQ, SSSE3 and
// SSE4.1 target attributes; an engine function whose target includes those
// inlines them and encodes them with its own instruction set.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_PCLMUL_KERNEL_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_PCLMUL_KERNEL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_gather.h"

#define FRAMESIG_TARGET_PCLMUL __attribute__((target("pclmul,ssse3,sse4.1")))

namespace framesig {
namespace x86 {

// pclmulqdq selectors: which 64-bit half of each operand is multiplied.
constexpr int kLowByLow = 0x00;
constexpr int kHighByHigh = 0x11;
constexpr int kLowByHigh = 0x10;
constexpr int kWordBytes = 4;
constexpr int kHalfBlockBytes = 8;
constexpr int kDegreeShift = 32;

FRAMESIG_TARGET_PCLMUL inline __m128i LoadUnaligned(const uint8_t *bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

// PSHUFB for the shared gather (crc_gather.h).
struct ShuffleBytes {
  using Vector = __m128i;
  FRAMESIG_TARGET_PCLMUL static __m128i Load(const uint8_t *bytes) { return LoadUnaligned(bytes); }
  FRAMESIG_TARGET_PCLMUL static __m128i Shuffle(__m128i bytes, __m128i index) {
    return _mm_shuffle_epi8(bytes, index);
  }
  FRAMESIG_TARGET_PCLMUL static __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
  FRAMESIG_TARGET_PCLMUL static void Store(uint8_t *bytes, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), v);
  }
  FRAMESIG_TARGET_PCLMUL static __m128i LowHalves(__m128i a, __m128i b) {
    return _mm_unpacklo_epi64(a, b);
  }
  FRAMESIG_TARGET_PCLMUL static __m128i HighHalves(__m128i a, __m128i b) {
    return _mm_unpackhi_epi64(a, b);
  }
};

struct ShuffleRunCopier {
  FRAMESIG_TARGET_PCLMUL static void CopyRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                             uint32_t count, size_t ahead) {
    GatherRun<ShuffleBytes>(source, step, out, count, ahead);
  }
  FRAMESIG_TARGET_PCLMUL static void CopyPairRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                                 uint8_t *outNext, uint32_t count, size_t ahead) {
    GatherPairRun<ShuffleBytes>(source, step, out, outNext, count, ahead);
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
    return _mm_shuffle_epi8(LoadUnaligned(bytes), reverse);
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
    // H * (x^96 mod P) + L * x^32: 96 bits.
    const __m128i wide = _mm_xor_si128(_mm_clmulepi64_si128(block, reduce, kHighByHigh),
                                       _mm_slli_si128(_mm_move_epi64(block), kWordBytes));
    // Its top 32 bits times (x^64 mod P), plus its low 64 bits: 64 bits.
    const __m128i narrow = _mm_xor_si128(
        _mm_clmulepi64_si128(_mm_srli_si128(wide, kHalfBlockBytes), reduce, kLowByLow),
        _mm_move_epi64(wide));
    return ReduceNarrow(narrow);
  }

  // a * b mod P.
  FRAMESIG_TARGET_PCLMUL static uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return ReduceNarrow(_mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                             _mm_cvtsi32_si128(static_cast<int>(b)), kLowByLow));
  }

 private:
  // The low 64 bits of narrow, modulo P.
  FRAMESIG_TARGET_PCLMUL static uint32_t ReduceNarrow(__m128i narrow) {
    const __m128i barrett = Constants(kBarrett);
    // Barrett: quotient q = ((narrow >> 32) * mu) >> 32, register = narrow + q * P.
    const __m128i product =
        _mm_clmulepi64_si128(_mm_srli_epi64(narrow, kDegreeShift), barrett, kLowByLow);
    const __m128i quotient = _mm_srli_epi64(product, kDegreeShift);
    const __m128i multiple = _mm_clmulepi64_si128(quotient, barrett, kLowByHigh);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(narrow, multiple)));
  }
};

// The row fold's kernel (crc_row_fold.h): 16 samples to a block.
struct PclmulRowKernel : NarrowRowGathers<ShuffleBytes> {
  using Vector = __m128i;

  FRAMESIG_TARGET_PCLMUL static void Zero(__m128i &v) { v = _mm_setzero_si128(); }
  FRAMESIG_TARGET_PCLMUL static void SetPair(__m128i &v, uint64_t low, uint64_t high) {
    v = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  }
  FRAMESIG_TARGET_PCLMUL static void LoadIndex(__m128i &v, const uint8_t *bytes) {
    v = LoadUnaligned(bytes);
  }
  FRAMESIG_TARGET_PCLMUL static void Shuffle(__m128i &out, const __m128i &v, const __m128i &index) {
    out = _mm_shuffle_epi8(v, index);
  }
  FRAMESIG_TARGET_PCLMUL static void FoldIn(__m128i &blocks, const __m128i &pair,
                                            const __m128i &more) {
    blocks = PclmulFoldKernel::Xor(PclmulFoldKernel::Fold(blocks, pair), more);
  }
  FRAMESIG_TARGET_PCLMUL static uint32_t End(const __m128i &blocks) {
    return PclmulFoldKernel::Reduce(blocks);
  }
  FRAMESIG_TARGET_PCLMUL static uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return PclmulFoldKernel::MultiplyMod(a, b);
  }
};

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_PCLMUL_KERNEL_H
