// The sampled CRC of the PCLMULQDQ engine with an AVX2 gather (x86-64).
//
// When the frame is in cache the PCLMULQDQ engine is bound by instructions,
// most of them the gather's byte shuffles. Here each 256-bit shuffle serves
// two groups of 16 samples at once (crc_avx2_gather.h), and the whole loop,
// the fold included, is VEX-encoded. The folding stays 128 bits wide, so
// the results are the PCLMULQDQ engine's by construction; the row fold
// (crc_row_fold.h) folds the two blocks of each 32-sample register one
// after the other.
#include "crc/engine/x86/crc_avx2_gather.h"

#include "crc/engine/crc_fold_driver.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_row_fold.h"
#include "crc/engine/crc_walked_engine.h"
#include "crc/engine/x86/crc_avx2_row_kernel.h"
#include "crc/engine/x86/crc_engines_x86.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

namespace framesig {

namespace {

struct Avx2FoldKernel : x86::PclmulFoldKernel {
  using RunCopier = x86::LaneRunCopier;
};

// The row fold folds the two blocks of a register one after the other.
struct Avx2RowKernel : x86::WideRowKernel {
  FRAMESIG_TARGET_AVX2 static void FoldIn(__m256i &blocks, const __m256i &pair,
                                          const __m256i &more) {
    using x86::PclmulFoldKernel;
    const __m128i byBlock = _mm256_castsi256_si128(pair);
    const __m128i first = PclmulFoldKernel::Fold(_mm256_castsi256_si128(blocks), byBlock);
    const __m128i second = PclmulFoldKernel::Fold(_mm256_extracti128_si256(blocks, 1), byBlock);
    blocks = _mm256_xor_si256(_mm256_set_m128i(second, first), more);
  }
};

}  // namespace

FRAMESIG_TARGET_AVX2 uint32_t ComputePlaneCRCAvx2(const uint32_t *table, uint32_t startValue,
                                                  const uint8_t *plane, const CrcRegion &region) {
  return ComputePlaneCRCWalked<FoldEngine<Avx2FoldKernel>>(table, startValue, plane, region);
}

FRAMESIG_TARGET_AVX2 uint32_t ComputeFrameCRCAvx2(const uint32_t *table,
                                                  const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCRowFolded<Avx2RowKernel, FoldEngine<Avx2FoldKernel>>(table, passes);
}

}  // namespace framesig
