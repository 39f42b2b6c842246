// The sampled CRC of the PCLMULQDQ engine with an AVX2 gather (x86-64).
//
// When the frame is in cache the PCLMULQDQ engine is bound by instructions,
// most of them the gather's byte shuffles. Here each 256-bit shuffle serves
// two groups of 16 samples at once (GatherWideRun, crc_gather.h), and the
// whole loop, the fold included, is VEX-encoded. The folding stays 128 bits
// wide, so the results are the PCLMULQDQ engine's by construction.
// The shared gather templates take 256-bit vectors without carrying a target
// attribute; they are always inlined into this file's AVX2 functions, so no
// vector crosses a call and GCC's ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#include "crc/engine/crc_fold_driver.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_gather.h"
#include "crc/engine/crc_walked_engine.h"
#include "crc/engine/x86/crc_engines_x86.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

#define FRAMESIG_TARGET_AVX2 __attribute__((target("avx2,pclmul")))

namespace framesig {

namespace {

// VPSHUFB on two 16-byte lanes, for the shared gather (crc_gather.h).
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
    GatherWideRun<ShuffleLanes, x86::ShuffleBytes>(source, step, out, count, ahead);
  }
  FRAMESIG_TARGET_AVX2 static void CopyPairRun(const uint8_t *source, uint32_t step, uint8_t *out,
                                               uint8_t *outNext, uint32_t count, size_t ahead) {
    GatherWidePairRun<ShuffleLanes, x86::ShuffleBytes>(source, step, out, outNext, count, ahead);
  }
};

struct Avx2FoldKernel : x86::PclmulFoldKernel {
  using RunCopier = LaneRunCopier;
};

}  // namespace

FRAMESIG_TARGET_AVX2 uint32_t ComputePlaneCRCAvx2(const uint32_t *table, uint32_t startValue,
                                                  const uint8_t *plane, const CrcRegion &region) {
  return ComputePlaneCRCWalked<FoldEngine<Avx2FoldKernel>>(table, startValue, plane, region);
}

FRAMESIG_TARGET_AVX2 uint32_t ComputeFrameCRCAvx2(const uint32_t *table,
                                                  const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCSwept<FoldEngine<Avx2FoldKernel>>(table, passes);
}

}  // namespace framesig
