// The sampled CRC folded with PMULL (64-bit Arm).
//
// The samples are gathered with TBL (crc_gather_neon.h) and folded by the
// shared loop of crc_fold_driver.h with this file's kernel; a frame's rows
// are folded straight from the gather's registers where the row fold takes
// them (crc_row_fold.h), and its passes swept together otherwise
// (crc_frame_sweep.h). Only this file's
// functions use PMULL, through target attributes; the engine table checks
// the CPU first.
#include <arm_neon.h>

#include "crc/engine/arm/crc_engines_arm.h"
#include "crc/engine/arm/crc_gather_neon.h"
#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_fold_driver.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_row_fold.h"
#include "crc/engine/crc_walked_engine.h"

#if defined(__clang__)
#define FRAMESIG_TARGET_PMULL __attribute__((target("aes")))
#else
#define FRAMESIG_TARGET_PMULL __attribute__((target("+crypto")))
#endif

namespace framesig {

namespace {

constexpr int kHalfBlockBytes = 8;
constexpr uint32_t kDegreeShift = 32;

FRAMESIG_TARGET_PMULL inline uint64x2_t Multiply(uint64_t a, uint64_t b) {
  return vreinterpretq_u64_p128(vmull_p64(static_cast<poly64_t>(a), static_cast<poly64_t>(b)));
}

// The instructions of the folding loop (crc_fold_driver.h).
struct PmullFoldKernel {
  using Vector = uint64x2_t;
  using RunCopier = TableRunCopier;

  FRAMESIG_TARGET_PMULL static uint64x2_t Constants(const uint64_t (&pair)[2]) {
    return vcombine_u64(vcreate_u64(pair[0]), vcreate_u64(pair[1]));
  }

  // Loads 16 bytes as a polynomial: the first byte becomes the top 8 bits.
  FRAMESIG_TARGET_PMULL static uint64x2_t LoadBlock(const uint8_t *bytes) {
    const uint8x16_t halvesReversed = vrev64q_u8(vld1q_u8(bytes));
    return vreinterpretq_u64_u8(vextq_u8(halvesReversed, halvesReversed, kHalfBlockBytes));
  }

  FRAMESIG_TARGET_PMULL static uint64x2_t StartBlock(uint32_t startValue) {
    return vcombine_u64(vcreate_u64(0), vcreate_u64(uint64_t{startValue} << kDegreeShift));
  }

  FRAMESIG_TARGET_PMULL static uint64x2_t Xor(uint64x2_t a, uint64x2_t b) {
    return veorq_u64(a, b);
  }

  // block * x^d mod P, as a 96-bit value, for the constant pair of d.
  FRAMESIG_TARGET_PMULL static uint64x2_t Fold(uint64x2_t block, uint64x2_t pair) {
    const uint64x2_t low = Multiply(vgetq_lane_u64(block, 0), vgetq_lane_u64(pair, 0));
    const uint64x2_t high = vreinterpretq_u64_p128(
        vmull_high_p64(vreinterpretq_p64_u64(block), vreinterpretq_p64_u64(pair)));
    return veorq_u64(low, high);
  }

  // The CRC register block * x^32 mod P.
  FRAMESIG_TARGET_PMULL static uint32_t Reduce(uint64x2_t block) {
    const uint64_t high = vgetq_lane_u64(block, 1);
    const uint64_t low = vgetq_lane_u64(block, 0);
    // H * (x^96 mod P) + L * x^32: 96 bits.
    const uint64x2_t product = Multiply(high, kReduceBlock[1]);
    const uint64_t wideLow = vgetq_lane_u64(product, 0) ^ (low << kDegreeShift);
    const uint64_t wideHigh = vgetq_lane_u64(product, 1) ^ (low >> kDegreeShift);
    // Its top 32 bits times (x^64 mod P), plus its low 64 bits: 64 bits.
    const uint64_t narrow = vgetq_lane_u64(Multiply(wideHigh, kReduceBlock[0]), 0) ^ wideLow;
    return ReduceNarrow(narrow);
  }

  // a * b mod P.
  FRAMESIG_TARGET_PMULL static uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return ReduceNarrow(vgetq_lane_u64(Multiply(a, b), 0));
  }

 private:
  // narrow modulo P.
  FRAMESIG_TARGET_PMULL static uint32_t ReduceNarrow(uint64_t narrow) {
    // Barrett: quotient q = ((narrow >> 32) * mu) >> 32, register = narrow + q * P.
    const uint64_t quotient =
        vgetq_lane_u64(Multiply(narrow >> kDegreeShift, kBarrett[0]), 0) >> kDegreeShift;
    const uint64_t multiple = vgetq_lane_u64(Multiply(quotient, kBarrett[1]), 0);
    return static_cast<uint32_t>(narrow ^ multiple);
  }
};

// The row fold's kernel (crc_row_fold.h): 16 samples to a block, the
// block's bytes as TBL gathers them.
struct PmullRowKernel : NarrowRowGathers<TableLookupBytes> {
  using Vector = uint8x16_t;

  FRAMESIG_TARGET_PMULL static void Zero(uint8x16_t &v) { v = vdupq_n_u8(0); }
  FRAMESIG_TARGET_PMULL static void SetPair(uint8x16_t &v, uint64_t low, uint64_t high) {
    v = vreinterpretq_u8_u64(vcombine_u64(vcreate_u64(low), vcreate_u64(high)));
  }
  FRAMESIG_TARGET_PMULL static void LoadIndex(uint8x16_t &v, const uint8_t *bytes) {
    v = vld1q_u8(bytes);
  }
  FRAMESIG_TARGET_PMULL static void Shuffle(uint8x16_t &out, const uint8x16_t &v,
                                            const uint8x16_t &index) {
    out = vqtbl1q_u8(v, index);
  }
  FRAMESIG_TARGET_PMULL static void FoldIn(uint8x16_t &blocks, const uint8x16_t &pair,
                                           const uint8x16_t &more) {
    blocks = vreinterpretq_u8_u64(PmullFoldKernel::Xor(
        PmullFoldKernel::Fold(vreinterpretq_u64_u8(blocks), vreinterpretq_u64_u8(pair)),
        vreinterpretq_u64_u8(more)));
  }
  FRAMESIG_TARGET_PMULL static uint32_t End(const uint8x16_t &blocks) {
    return PmullFoldKernel::Reduce(vreinterpretq_u64_u8(blocks));
  }
  FRAMESIG_TARGET_PMULL static uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return PmullFoldKernel::MultiplyMod(a, b);
  }
};

}  // namespace

FRAMESIG_TARGET_PMULL uint32_t ComputePlaneCRCPmull(const uint32_t *table, uint32_t startValue,
                                                    const uint8_t *plane, const CrcRegion &region) {
  return ComputePlaneCRCWalked<FoldEngine<PmullFoldKernel>>(table, startValue, plane, region);
}

FRAMESIG_TARGET_PMULL uint32_t
ComputeFrameCRCPmull(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCRowFolded<PmullRowKernel, FoldEngine<PmullFoldKernel>>(table, passes);
}

}  // namespace framesig
