// The AVX2 engine (crc_engine_avx2.cpp) with the folding 256 bits wide
// (VPCLMULQDQ, x86-64).
//
// The four 128-bit lanes of a 64-byte stripe are held as two 256-bit
// registers, so each stripe takes two loads, two byte reversals and four
// carry-less products instead of four, four and eight. Each 128-bit lane is
// folded exactly as the 128-bit loop folds it, and the lanes are merged and
// reduced by that loop's own kernel, so the results are bit for bit the
// PCLMULQDQ engine's. A frame's rows are folded the same way straight from
// the gather's registers, both blocks of each at once, where the row fold
// takes them (crc_row_fold.h).
#include "crc/engine/x86/crc_avx2_gather.h"

#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_row_fold.h"
#include "crc/engine/crc_walked_engine.h"
#include "crc/engine/x86/crc_avx2_row_kernel.h"
#include "crc/engine/x86/crc_engines_x86.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

#define FRAMESIG_TARGET_VPCLMUL __attribute__((target("avx2,pclmul,vpclmulqdq")))

namespace framesig {

namespace {

using x86::PclmulFoldKernel;

constexpr int kLowByLow = 0x00;
constexpr int kHighByHigh = 0x11;
constexpr uint32_t kPairBytes = 2 * kFoldBlockBytes;
constexpr uint32_t kStripePairs = kFoldLanes / 2;

// Two fold lanes, as FoldEngine (crc_fold_driver.h) holds them one by one.
struct WideFold {
  // Loads two blocks: each one's first byte the top 8 bits of its lane.
  FRAMESIG_TARGET_VPCLMUL static __m256i LoadPair(const uint8_t *bytes) {
    const __m256i reverse = _mm256_broadcastsi128_si256(
        _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes)),
                               reverse);
  }

  FRAMESIG_TARGET_VPCLMUL static __m256i Fold(__m256i pair, __m256i constants) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(pair, constants, kLowByLow),
                            _mm256_clmulepi64_epi128(pair, constants, kHighByHigh));
  }
};

struct WideFoldEngine {
  using RunCopier = x86::LaneRunCopier;
  // The first chunk holds at least one whole stripe.
  static constexpr uint64_t kMinSamples = kFoldStripeBytes;

  FRAMESIG_TARGET_VPCLMUL static uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return PclmulFoldKernel::MultiplyMod(a, b);
  }

  class Stream {
   public:
    FRAMESIG_TARGET_VPCLMUL void Begin(const uint8_t *chunk, uint32_t filled, uint32_t startValue) {
      for (uint32_t i = 0; i < kStripePairs; ++i) {
        pair_[i] = WideFold::LoadPair(chunk + i * kPairBytes);
      }
      const __m256i start =
          _mm256_set_m128i(_mm_setzero_si128(), PclmulFoldKernel::StartBlock(startValue));
      pair_[0] = _mm256_xor_si256(pair_[0], start);
      FoldStripes(chunk, kFoldStripeBytes, filled);
    }

    FRAMESIG_TARGET_VPCLMUL void Take(const uint8_t *chunk, uint32_t filled) {
      FoldStripes(chunk, 0, filled);
    }

    // The lanes merged, the last blocks folded in and the bytes after them
    // pushed through the table, as FoldEngine ends.
    FRAMESIG_TARGET_VPCLMUL uint32_t End(const uint32_t *table) const {
      const __m128i byBlock = PclmulFoldKernel::Constants(kFoldByBlock);
      __m128i block = _mm256_castsi256_si128(pair_[0]);
      const __m128i later[kFoldLanes - 1] = {_mm256_extracti128_si256(pair_[0], 1),
                                             _mm256_castsi256_si128(pair_[1]),
                                             _mm256_extracti128_si256(pair_[1], 1)};
      for (const __m128i &lane : later) {
        block = PclmulFoldKernel::Xor(PclmulFoldKernel::Fold(block, byBlock), lane);
      }
      uint32_t used = used_;
      for (; filled_ - used >= kFoldBlockBytes; used += kFoldBlockBytes) {
        block = PclmulFoldKernel::Xor(PclmulFoldKernel::Fold(block, byBlock),
                                      PclmulFoldKernel::LoadBlock(chunk_ + used));
      }
      uint32_t crc = PclmulFoldKernel::Reduce(block);
      for (; used < filled_; ++used) {
        crc = CrcTableStep(table, crc, chunk_[used]);
      }
      return crc;
    }

   private:
    FRAMESIG_TARGET_VPCLMUL void FoldStripes(const uint8_t *chunk, uint32_t used, uint32_t filled) {
      const __m256i byStripe =
          _mm256_broadcastsi128_si256(PclmulFoldKernel::Constants(kFoldByStripe));
      // In registers while the loop runs: stores into the chunk's bytes
      // could otherwise alias the members.
      __m256i pair[kStripePairs];
      for (uint32_t i = 0; i < kStripePairs; ++i) {
        pair[i] = pair_[i];
      }
      for (; filled - used >= kFoldStripeBytes; used += kFoldStripeBytes) {
        for (uint32_t i = 0; i < kStripePairs; ++i) {
          pair[i] = _mm256_xor_si256(WideFold::Fold(pair[i], byStripe),
                                     WideFold::LoadPair(chunk + used + i * kPairBytes));
        }
      }
      for (uint32_t i = 0; i < kStripePairs; ++i) {
        pair_[i] = pair[i];
      }
      chunk_ = chunk;
      used_ = used;
      filled_ = filled;
    }

    __m256i pair_[kStripePairs];
    const uint8_t *chunk_ = nullptr;
    uint32_t used_ = 0;
    uint32_t filled_ = 0;
  };
};

// The row fold folds both blocks of a register at once.
struct WideRowFoldKernel : x86::WideRowKernel {
  FRAMESIG_TARGET_VPCLMUL static void FoldIn(__m256i &blocks, const __m256i &pair,
                                             const __m256i &more) {
    blocks = _mm256_xor_si256(WideFold::Fold(blocks, pair), more);
  }
};

}  // namespace

FRAMESIG_TARGET_VPCLMUL uint32_t ComputePlaneCRCVpclmul(const uint32_t *table, uint32_t startValue,
                                                        const uint8_t *plane,
                                                        const CrcRegion &region) {
  return ComputePlaneCRCWalked<WideFoldEngine>(table, startValue, plane, region);
}

FRAMESIG_TARGET_VPCLMUL uint32_t
ComputeFrameCRCVpclmul(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCRowFolded<WideRowFoldKernel, WideFoldEngine>(table, passes);
}

}  // namespace framesig
