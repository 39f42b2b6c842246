// The row fold's kernel (crc_row_fold.h) for the AVX2 gather, but for its
// FoldIn: 32 samples to a 256-bit register of two blocks. How the blocks are
// folded is the engine's, which derives the kernel and adds FoldIn with its
// own target.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_ROW_KERNEL_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_ROW_KERNEL_H

#include <immintrin.h>
#include <stdint.h>

#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/x86/crc_avx2_gather.h"
#include "crc/engine/x86/crc_avx2_gather_plan.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

namespace framesig {
namespace x86 {

struct WideRowKernel {
  using Vector = __m256i;
  static constexpr uint32_t kGroup = kWideGroup;
  using Gather7 = BlendGather<kWideGatherPlan7>;
  using Gather14 = WideGather<kWideGatherPlan14>;
  using PairGather = WidePairGather;

  FRAMESIG_TARGET_AVX2 static void Zero(__m256i &v) { v = _mm256_setzero_si256(); }

  FRAMESIG_TARGET_AVX2 static void SetPair(__m256i &v, uint64_t low, uint64_t high) {
    v = _mm256_set_epi64x(static_cast<long long>(high), static_cast<long long>(low),
                          static_cast<long long>(high), static_cast<long long>(low));
  }

  FRAMESIG_TARGET_AVX2 static void LoadIndex(__m256i &v, const uint8_t *bytes) {
    v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
  }

  FRAMESIG_TARGET_AVX2 static void Shuffle(__m256i &out, const __m256i &v, const __m256i &index) {
    out = _mm256_shuffle_epi8(v, index);
  }

  // The low block is the message's first.
  FRAMESIG_TARGET_AVX2 static uint32_t End(const __m256i &blocks) {
    const __m128i first = _mm256_castsi256_si128(blocks);
    const __m128i second = _mm256_extracti128_si256(blocks, 1);
    return PclmulFoldKernel::Reduce(PclmulFoldKernel::Xor(
        PclmulFoldKernel::Fold(first, PclmulFoldKernel::Constants(kFoldByBlock)), second));
  }

  FRAMESIG_TARGET_AVX2 static uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return PclmulFoldKernel::MultiplyMod(a, b);
  }
};

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_ROW_KERNEL_H
