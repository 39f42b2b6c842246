// The AVX2 gather of the x86-64 engines: VPSHUFB on two 16-byte lanes for the
// shared gather (GatherWideRun, crc_gather.h), the 16-byte PSHUFB one
// finishing each run. Its functions carry the AVX2 target attribute; the
// engine functions that use them have it too.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_GATHER_H

// The shared gather templates take 256-bit vectors without carrying a target
// attribute; they are always inlined into AVX2 functions, so no vector
// crosses a call and GCC's ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_gather.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

#define FRAMESIG_TARGET_AVX2 __attribute__((target("avx2,pclmul")))

namespace framesig {
namespace x86 {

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
