// Folding a frame's sampled rows straight from the AVX2 gather's registers,
// with no chunk buffer in between (the VPCLMULQDQ engine).
//
// Each sampled row is folded on its own from zero, 32 samples to a 256-bit
// register of two 128-bit blocks (crc_fold_constants.h): the row so far
// times x^256, plus the next 32 samples. A row of n samples, n not a
// multiple of 32, ends with the group that ends at its last sample
// (GatherEachGroup); only its last n mod 32 samples are new, so the byte
// reversal clears the others and the row so far moves by x^(8 * (n mod 32))
// instead. The rows are then joined as crc_combine.h joins messages: the
// pass so far times x^(8n), plus the row. So the samples never go through
// memory, and the fold's products run between the gather's loads.
//
// A region qualifies when no offset of it wraps in 32 bits, its rows hold
// at least 32 samples and its pixel step is one the gather plans serve.
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_ROW_FOLD_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_ROW_FOLD_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_combine.h"
#include "crc/engine/crc_engine.h"
#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_gather.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"
#include "crc/engine/x86/crc_avx2_gather.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

#define FRAMESIG_TARGET_VPCLMUL __attribute__((target("avx2,pclmul,vpclmulqdq")))

namespace framesig {
namespace x86 {

constexpr uint32_t kRowFoldGroupBits = kWideGroup * 8;
constexpr uint64_t kFoldByGroup[2] = {XPowerModP(kRowFoldGroupBits),
                                      XPowerModP(kRowFoldGroupBits + kHalfBlockBits)};

// Per count of new samples in a row's last group: the fold by that many
// bytes, and the reversal that keeps only those samples. A row with none
// has no such group; its entry is the plain reversal of every group.
struct RowTails {
  uint64_t fold[kWideGroup][2];
  uint8_t reverse[kWideGroup][kWideGroup];
};

constexpr RowTails MakeRowTails() {
  RowTails tails{};
  for (uint32_t fresh = 0; fresh < kWideGroup; ++fresh) {
    tails.fold[fresh][0] = XPowerModP(8 * fresh);
    tails.fold[fresh][1] = XPowerModP(8 * fresh + kHalfBlockBits);
    for (uint32_t out = 0; out < kWideGroup; ++out) {
      const uint32_t lane = out / kLaneBytes;
      const uint32_t in = kLaneBytes - 1 - out % kLaneBytes;
      const bool kept = fresh == 0 || lane * kLaneBytes + in >= kWideGroup - fresh;
      tails.reverse[fresh][out] = kept ? static_cast<uint8_t>(in) : kShuffleZero;
    }
  }
  return tails;
}

constexpr RowTails kRowTails = MakeRowTails();

FRAMESIG_TARGET_VPCLMUL FRAMESIG_ALWAYS_INLINE __m256i WideConstants(uint64_t low, uint64_t high) {
  return _mm256_broadcastsi128_si256(
      _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
}

FRAMESIG_TARGET_VPCLMUL FRAMESIG_ALWAYS_INLINE __m256i WideFoldBy(__m256i blocks,
                                                                  __m256i constants) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(blocks, constants, kLowByLow),
                          _mm256_clmulepi64_epi128(blocks, constants, kHighByHigh));
}

// One region as the row fold walks it.
struct RowFoldRegion {
  const uint8_t *origin;
  uint32_t columns;   // sampled columns per sampled row, at least kWideGroup
  uint32_t rows;      // sampled rows
  size_t rowStep;     // bytes between sampled rows
  size_t aheadBytes;  // the prefetch distance (crc_sample_walk.h)
  uint32_t aheadRows;
  uint32_t pixelStep;
};

inline bool RowFoldTakes(const CrcRegion &region) {
  if (!WalkSupports(region) || region.regionHeight == 0 ||
      SampledCount(region.regionWidth) < kWideGroup ||
      (region.pixelStep != kGatherPlan7.step / kCrcSampleStep &&
       region.pixelStep != kGatherPlan14.step / kCrcSampleStep)) {
    return false;
  }
  const uint64_t lastRow = (SampledCount(region.regionHeight) - 1) * kCrcSampleStep;
  const uint64_t lastColumn = (SampledCount(region.regionWidth) - 1) * kCrcSampleStep;
  const uint64_t last = (uint64_t{region.startRow} + lastRow) * region.stride + region.startCol +
                        lastColumn * region.pixelStep;
  return last <= UINT32_MAX;
}

inline RowFoldRegion RowFoldRegionOf(const uint8_t *plane, const CrcRegion &region) {
  RowFoldRegion r;
  r.origin = plane + uint64_t{region.startRow} * region.stride + region.startCol;
  r.columns = static_cast<uint32_t>(SampledCount(region.regionWidth));
  r.rows = static_cast<uint32_t>(SampledCount(region.regionHeight));
  r.rowStep = size_t{kCrcSampleStep} * region.stride;
  r.pixelStep = region.pixelStep;
  const uint64_t aheadRows = PrefetchRows(r.columns, kCrcSampleStep * region.pixelStep);
  r.aheadRows = aheadRows < r.rows ? static_cast<uint32_t>(aheadRows) : r.rows;
  r.aheadBytes = r.aheadRows * r.rowStep;
  return r;
}

// The fold constants of one region's rows.
struct RowFoldConstants {
  __m256i reverse;
  __m256i tailReverse;
  __m256i byGroup;
  __m256i byTail;
  __m256i byRow;

  FRAMESIG_TARGET_VPCLMUL explicit RowFoldConstants(uint32_t columns) {
    const uint32_t fresh = columns % kWideGroup;
    reverse = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kRowTails.reverse[0]));
    tailReverse = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kRowTails.reverse[fresh]));
    byGroup = WideConstants(kFoldByGroup[0], kFoldByGroup[1]);
    byTail = WideConstants(kRowTails.fold[fresh][0], kRowTails.fold[fresh][1]);
    byRow = WideConstants(ByteShiftPower<PclmulFoldKernel>(columns),
                          ByteShiftPower<PclmulFoldKernel>(uint64_t{columns} + kHalfBlockBytes));
  }

  // The row so far, with the group whose first sample is first pushed in.
  FRAMESIG_TARGET_VPCLMUL FRAMESIG_ALWAYS_INLINE __m256i Push(__m256i row, __m256i samples,
                                                              uint32_t first) const {
    if (first % kWideGroup == 0) {
      return _mm256_xor_si256(WideFoldBy(row, byGroup), _mm256_shuffle_epi8(samples, reverse));
    }
    return _mm256_xor_si256(WideFoldBy(row, byTail), _mm256_shuffle_epi8(samples, tailReverse));
  }
};

// Folds one region's rows, or with kPair those of the two components of an
// interleaved plane side by side.
template <const WideGatherPlan &kPlan, bool kPair>
class RowFolder {
 public:
  static constexpr uint32_t kRegisters = kPair ? 2 : 1;

  FRAMESIG_TARGET_VPCLMUL explicit RowFolder(const RowFoldRegion &region)
      : region_(region), constants_(region.columns) {
    for (__m256i &pass : pass_) {
      pass = _mm256_setzero_si256();
    }
    if constexpr (kPair) {
      LoadWidePairIndex<ShuffleLanes>(pairIndex_);
    } else {
      LoadWideIndex<kPlan>(index_);
    }
  }

  bool Open() const { return row_ < region_.rows; }

  // Folds the next row into the passes.
  FRAMESIG_TARGET_VPCLMUL FRAMESIG_ALWAYS_INLINE void Step() {
    const size_t ahead = row_ + region_.aheadRows < region_.rows ? region_.aheadBytes : 0;
    __m256i row[kRegisters];
    FoldRow(region_.origin + row_ * region_.rowStep, ahead, row);
    for (uint32_t i = 0; i < kRegisters; ++i) {
      pass_[i] = _mm256_xor_si256(WideFoldBy(pass_[i], constants_.byRow), row[i]);
    }
    ++row_;
  }

  // Pass i's register from zero, not yet complemented.
  FRAMESIG_TARGET_VPCLMUL uint32_t End(uint32_t i) const {
    const __m128i blocks[2] = {_mm256_castsi256_si128(pass_[i]),
                               _mm256_extracti128_si256(pass_[i], 1)};
    const __m128i byBlock = PclmulFoldKernel::Constants(kFoldByBlock);
    return PclmulFoldKernel::Reduce(
        PclmulFoldKernel::Xor(PclmulFoldKernel::Fold(blocks[0], byBlock), blocks[1]));
  }

 private:
  FRAMESIG_TARGET_VPCLMUL FRAMESIG_ALWAYS_INLINE void FoldRow(const uint8_t *source, size_t ahead,
                                                              __m256i (&row)[kRegisters]) const {
    for (__m256i &each : row) {
      each = _mm256_setzero_si256();
    }
    struct Group {
      const RowFolder &folder;
      __m256i (&row)[kRegisters];
      FRAMESIG_TARGET_VPCLMUL void operator()(const uint8_t *group, uint32_t first) const {
        __m256i samples[kRegisters];
        if constexpr (kPair) {
          GatherWidePairSamples<ShuffleLanes>(group, folder.pairIndex_, samples[0], samples[1]);
        } else {
          samples[0] = GatherWideSamples<kPlan>(group, folder.index_);
        }
        for (uint32_t i = 0; i < kRegisters; ++i) {
          row[i] = folder.constants_.Push(row[i], samples[i], first);
        }
      }
    } group{*this, row};
    GatherEachGroup<kWideGroup, kPlan.step>(source, region_.columns, ahead, group);
  }

  RowFoldRegion region_;
  RowFoldConstants constants_;
  __m256i index_[kPlan.entries];
  __m256i pairIndex_[kLoadsPerHalf];
  __m256i pass_[kRegisters];
  uint32_t row_ = 0;
};

template <const WideGatherPlan &kPlan, bool kPair>
FRAMESIG_TARGET_VPCLMUL FRAMESIG_ALWAYS_INLINE void FoldPassRows(const CrcPlaneRegion &pass,
                                                                 uint32_t *registers) {
  RowFolder<kPlan, kPair> folder(RowFoldRegionOf(pass.plane, pass.region));
  while (folder.Open()) {
    folder.Step();
  }
  for (uint32_t i = 0; i < RowFolder<kPlan, kPair>::kRegisters; ++i) {
    registers[i] = folder.End(i);
  }
}

// One pass's register, or with paired the two components' of an
// interleaved plane.
FRAMESIG_TARGET_VPCLMUL inline void FoldPass(const CrcPlaneRegion &pass, bool paired,
                                             uint32_t *registers) {
  if (paired) {
    FoldPassRows<kWideGatherPlan14, true>(pass, registers);
  } else if (pass.region.pixelStep == 1) {
    FoldPassRows<kWideGatherPlan7, false>(pass, registers);
  } else {
    FoldPassRows<kWideGatherPlan14, false>(pass, registers);
  }
}

// The passes' registers from zero, as SweepPasses gives them, when the row
// fold takes every pass; false, with nothing computed, otherwise.
FRAMESIG_TARGET_VPCLMUL inline bool RowFoldPasses(const CrcPlaneRegion (&passes)[kCrcFramePasses],
                                                  uint32_t (&registers)[kCrcFramePasses]) {
  enum { kY, kU, kV };
  for (const CrcPlaneRegion &pass : passes) {
    if (!RowFoldTakes(pass.region)) {
      return false;
    }
  }
  const ChromaRelation relation = RelationOf(passes[kU], passes[kV]);
  FoldPass(passes[kY], false, &registers[kY]);
  if (relation == ChromaRelation::kNext &&
      passes[kU].region.pixelStep * kCrcSampleStep == kPairStep) {
    FoldPass(passes[kU], true, &registers[kU]);
    return true;
  }
  FoldPass(passes[kU], false, &registers[kU]);
  if (relation == ChromaRelation::kRepeat) {
    registers[kV] = registers[kU];
  } else {
    FoldPass(passes[kV], false, &registers[kV]);
  }
  return true;
}

}  // namespace x86
}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_AVX2_ROW_FOLD_H
