// Folding a frame's sampled rows straight from the gather's registers, with
// no chunk buffer in between, for the carry-less-multiply engines.
//
// Each sampled row is folded on its own from zero, one gathered group of
// kGroup samples (kGroup / 16 blocks, crc_fold_constants.h) at a time: the
// row so far times x^(8 * kGroup), plus the next group. A row of n samples,
// n not a multiple of kGroup, ends with the group that ends at its last
// sample; only its last n mod kGroup samples are new, so
// the byte reversal clears the others and the row so far moves by
// x^(8 * (n mod kGroup)) instead. The rows are then joined as crc_combine.h
// joins messages: the pass so far times x^(8n), plus the row. So the
// samples never go through memory, and the fold's products run between the
// gather's loads. Regions this does not take go to the chunked sweep
// (crc_frame_sweep.h).
//
// The architecture supplies a row kernel as a struct. Vectors are passed by
// reference, so that this generic code, compiled for no particular target,
// never passes a wide vector by value:
//
//   using Vector = ...;                 // one group: kGroup / 16 blocks
//   static constexpr uint32_t kGroup;
//   using Gather7 = ...;                // the gathers of pixel steps 1 and 2
//   using Gather14 = ...;               //   and of an interleaved pair:
//   using PairGather = ...;             //   see NarrowGather (crc_gather.h);
//                                       //   one with kOrdersInterior also has
//                                       //   Interior(group, samples): a group
//                                       //   another one follows, each block
//                                       //   already byte-reversed
//   static void Zero(Vector &v);
//   static void SetPair(Vector &v, uint64_t low, uint64_t high);  // in each block
//   static void LoadIndex(Vector &v, const uint8_t *bytes);       // kGroup bytes
//   static void Shuffle(Vector &out, const Vector &v, const Vector &index);  // per block
//   static void FoldIn(Vector &blocks, const Vector &pair, const Vector &more);
//       // each block times x^d (pair as Fold takes it), plus more
//   static uint32_t End(const Vector &blocks);  // the blocks as one message:
//                                               // its register from zero
//   static uint32_t MultiplyMod(uint32_t a, uint32_t b);  // a * b mod P
#ifndef FRAMESIG_CRC_ENGINE_CRC_ROW_FOLD_H
#define FRAMESIG_CRC_ENGINE_CRC_ROW_FOLD_H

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

namespace framesig {

// Per count of new samples in a row's last group: the fold by that many
// bytes, and the byte reversal (the first byte the top 8 bits of its block)
// that keeps only those samples. A row with none has no such group; its
// entry is the plain reversal of every group.
template <uint32_t kGroup>
struct RowTails {
  uint64_t fold[kGroup][2];
  uint8_t reverse[kGroup][kGroup];
};

template <uint32_t kGroup>
constexpr RowTails<kGroup> MakeRowTails() {
  RowTails<kGroup> tails{};
  for (uint32_t fresh = 0; fresh < kGroup; ++fresh) {
    tails.fold[fresh][0] = XPowerModP(kByteBits * fresh);
    tails.fold[fresh][1] = XPowerModP(kByteBits * fresh + kHalfBlockBits);
    for (uint32_t out = 0; out < kGroup; ++out) {
      const uint32_t block = out / kFoldBlockBytes;
      const uint32_t in = kFoldBlockBytes - 1 - out % kFoldBlockBytes;
      const bool kept = fresh == 0 || block * kFoldBlockBytes + in >= kGroup - fresh;
      tails.reverse[fresh][out] = kept ? static_cast<uint8_t>(in) : kShuffleZero;
    }
  }
  return tails;
}

template <uint32_t kGroup>
constexpr RowTails<kGroup> kRowTails = MakeRowTails<kGroup>();

// A row's groups fold one after the other, each waiting for the product
// before it; two rows folded side by side, each from zero, keep the
// multiplier busy between the loads. Four measured slower on x86-64, whose
// sixteen registers then no longer hold every row and constant.
constexpr uint32_t kRowFoldRowsAtOnce = 2;

// One region as the row fold walks it.
struct RowFoldRegion {
  const uint8_t *origin;
  uint32_t columns;  // sampled columns per sampled row
  uint32_t rows;     // sampled rows
  size_t rowStep;    // bytes between sampled rows
  uint32_t aheadRows;
  size_t aheadBytes;  // the prefetch distance (crc_sample_walk.h)
};

// Whether the row fold takes the region: its rows hold at least a group,
// its pixel step is one the gathers serve, and no offset of it wraps in 32
// bits, so that plain pointer arithmetic reads the byte loop's bytes.
inline bool RowFoldTakes(const CrcRegion &region, uint32_t group) {
  if (!WalkSupports(region) || region.regionHeight == 0 ||
      SampledCount(region.regionWidth) < group ||
      (region.pixelStep * kCrcSampleStep != kGatherPlan7.step &&
       region.pixelStep * kCrcSampleStep != kGatherPlan14.step)) {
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
  // The rows folded together count as one row of their bytes.
  const uint64_t aheadRows = kRowFoldRowsAtOnce * PrefetchRows(kRowFoldRowsAtOnce * r.columns,
                                                               kCrcSampleStep * region.pixelStep);
  r.aheadRows = aheadRows < r.rows ? static_cast<uint32_t>(aheadRows) : r.rows;
  r.aheadBytes = r.aheadRows * r.rowStep;
  return r;
}

// The fold constants and byte reversals of one region's rows.
template <typename Kernel>
struct RowFoldConstants {
  static constexpr uint32_t kGroup = Kernel::kGroup;
  using Vector = typename Kernel::Vector;

  FRAMESIG_ALWAYS_INLINE explicit RowFoldConstants(uint32_t columns) {
    const uint32_t fresh = columns % kGroup;
    const RowTails<kGroup> &tails = kRowTails<kGroup>;
    Kernel::LoadIndex(reverse, tails.reverse[0]);
    Kernel::LoadIndex(tailReverse, tails.reverse[fresh]);
    Kernel::SetPair(byGroup, XPowerModP(kByteBits * kGroup),
                    XPowerModP(kByteBits * kGroup + kHalfBlockBits));
    Kernel::SetPair(byTail, tails.fold[fresh][0], tails.fold[fresh][1]);
    Kernel::SetPair(byRow, ByteShiftPower<Kernel>(columns),
                    ByteShiftPower<Kernel>(uint64_t{columns} + kHalfBlockBits / kByteBits));
  }

  // The row so far, with the group whose first sample is first pushed in.
  FRAMESIG_ALWAYS_INLINE void Push(Vector &row, const Vector &samples, uint32_t first) const {
    const bool tail = first % kGroup != 0;
    Vector ordered;
    Kernel::Shuffle(ordered, samples, tail ? tailReverse : reverse);
    Kernel::FoldIn(row, tail ? byTail : byGroup, ordered);
  }

  Vector reverse;
  Vector tailReverse;
  Vector byGroup;
  Vector byTail;
  Vector byRow;
};

// Folds one region's rows into one register per output of the gather: one,
// or the two components of an interleaved plane.
template <typename Kernel, typename Gather>
class RowFolder {
 public:
  static constexpr uint32_t kOutputs = Gather::kOutputs;
  using Vector = typename Kernel::Vector;

  FRAMESIG_ALWAYS_INLINE explicit RowFolder(const RowFoldRegion &region)
      : region_(region), constants_(region.columns) {
    for (Vector &pass : pass_) {
      Kernel::Zero(pass);
    }
  }

  bool Open() const { return row_ < region_.rows; }

  // Folds the next rows into the passes.
  FRAMESIG_ALWAYS_INLINE void Step() {
    if (region_.rows - row_ >= kRowFoldRowsAtOnce) {
      StepRows<kRowFoldRowsAtOnce>();
    } else {
      StepRows<1>();
    }
  }

  // Output i's register from zero, not yet complemented.
  FRAMESIG_ALWAYS_INLINE uint32_t End(uint32_t i) const { return Kernel::End(pass_[i]); }

 private:
  template <uint32_t kRows>
  FRAMESIG_ALWAYS_INLINE void StepRows() {
    Vector rows[kRows][kOutputs];
    FoldRows<kRows>(rows);
#pragma GCC unroll 4
    for (uint32_t r = 0; r < kRows; ++r) {
#pragma GCC unroll 2
      for (uint32_t i = 0; i < kOutputs; ++i) {
        Kernel::FoldIn(pass_[i], constants_.byRow, rows[r][i]);
      }
    }
    row_ += kRows;
  }

  // Rows row_ on, each from zero, their groups in turn. The groups another
  // group follows may be gathered reading up to the next one's first sample
  // (Gather::Interior, where the gather has one); the row's last group ends
  // at its last sample.
  template <uint32_t kRows>
  FRAMESIG_ALWAYS_INLINE void FoldRows(Vector (&rows)[kRows][kOutputs]) const {
    constexpr uint32_t kGroup = Kernel::kGroup;
    constexpr uint32_t kStep = Gather::kStep;
    size_t ahead[kRows];
#pragma GCC unroll 4
    for (uint32_t r = 0; r < kRows; ++r) {
      ahead[r] = row_ + r + region_.aheadRows < region_.rows ? region_.aheadBytes : 0;
      // Zeroed only so that the compiler sees them set: the first group sets them.
#pragma GCC unroll 2
      for (Vector &each : rows[r]) {
        Kernel::Zero(each);
      }
    }
    const uint8_t *origin = region_.origin + row_ * region_.rowStep;
    const uint32_t count = region_.columns;
    const uint32_t last = count - kGroup;
    // A row starts as its first group, with no product of zero.
    uint32_t done = 0;
    if (last != 0) {
#pragma GCC unroll 4
      for (uint32_t r = 0; r < kRows; ++r) {
        const uint8_t *source = origin + r * region_.rowStep;
        PrefetchGroup<kGroup, kStep>(source + ahead[r]);
        GatherInterior(source, rows[r]);
      }
      done = kGroup;
    }
    for (; done + kGroup < count; done += kGroup) {
      const uint8_t *group = origin + size_t{done} * kStep;
#pragma GCC unroll 4
      for (uint32_t r = 0; r < kRows; ++r) {
        const uint8_t *source = group + r * region_.rowStep;
        PrefetchGroup<kGroup, kStep>(source + ahead[r]);
        Vector samples[kOutputs];
        GatherInterior(source, samples);
#pragma GCC unroll 2
        for (uint32_t i = 0; i < kOutputs; ++i) {
          Kernel::FoldIn(rows[r][i], constants_.byGroup, samples[i]);
        }
      }
    }
#pragma GCC unroll 4
    for (uint32_t r = 0; r < kRows; ++r) {
      const uint8_t *source = origin + size_t{last} * kStep + r * region_.rowStep;
      PrefetchGroup<kGroup, kStep>(source + ahead[r]);
      Vector samples[kOutputs];
      gather_(source, samples);
#pragma GCC unroll 2
      for (uint32_t i = 0; i < kOutputs; ++i) {
        if (last == 0) {
          Kernel::Shuffle(rows[r][i], samples[i], constants_.reverse);
        } else {
          constants_.Push(rows[r][i], samples[i], last);
        }
      }
    }
  }

  // A group another group follows, each block in fold order.
  FRAMESIG_ALWAYS_INLINE void GatherInterior(const uint8_t *source,
                                             Vector (&samples)[kOutputs]) const {
    if constexpr (Gather::kOrdersInterior) {
      gather_.Interior(source, samples);
    } else {
      Vector plain[kOutputs];
      gather_(source, plain);
#pragma GCC unroll 2
      for (uint32_t i = 0; i < kOutputs; ++i) {
        Kernel::Shuffle(samples[i], plain[i], constants_.reverse);
      }
    }
  }

  RowFoldRegion region_;
  RowFoldConstants<Kernel> constants_;
  Gather gather_;
  Vector pass_[kOutputs];
  uint32_t row_ = 0;
};

template <typename Kernel, typename Gather>
FRAMESIG_ALWAYS_INLINE void FoldPassRows(const CrcPlaneRegion &pass, uint32_t *registers) {
  RowFolder<Kernel, Gather> folder(RowFoldRegionOf(pass.plane, pass.region));
  while (folder.Open()) {
    folder.Step();
  }
  for (uint32_t i = 0; i < Gather::kOutputs; ++i) {
    registers[i] = folder.End(i);
  }
}

// One pass's register, or with paired the two components' of an
// interleaved plane.
template <typename Kernel>
FRAMESIG_ALWAYS_INLINE void FoldPass(const CrcPlaneRegion &pass, bool paired, uint32_t *registers) {
  if (paired) {
    FoldPassRows<Kernel, typename Kernel::PairGather>(pass, registers);
  } else if (pass.region.pixelStep * kCrcSampleStep == kGatherPlan7.step) {
    FoldPassRows<Kernel, typename Kernel::Gather7>(pass, registers);
  } else {
    FoldPassRows<Kernel, typename Kernel::Gather14>(pass, registers);
  }
}

// The passes' registers from zero, as SweepPasses gives them, when the row
// fold takes every pass; false, with nothing computed, otherwise.
template <typename Kernel>
FRAMESIG_ALWAYS_INLINE bool RowFoldPasses(const CrcPlaneRegion (&passes)[kCrcFramePasses],
                                          uint32_t (&registers)[kCrcFramePasses]) {
  enum { kY, kU, kV };
  for (const CrcPlaneRegion &pass : passes) {
    if (!RowFoldTakes(pass.region, Kernel::kGroup)) {
      return false;
    }
  }
  // One call site, so that each gather's row loop is inlined once.
  struct Walk {
    uint32_t pass;
    bool paired;
  };
  const ChromaRelation relation = RelationOf(passes[kU], passes[kV]);
  const bool paired = relation == ChromaRelation::kNext &&
                      passes[kU].region.pixelStep * kCrcSampleStep == kPairStep;
  Walk walks[kCrcFramePasses] = {{kY, false}, {kU, paired}, {kV, false}};
  const uint32_t count = paired || relation == ChromaRelation::kRepeat ? 2 : 3;
  for (uint32_t i = 0; i < count; ++i) {
    FoldPass<Kernel>(passes[walks[i].pass], walks[i].paired, &registers[walks[i].pass]);
  }
  if (relation == ChromaRelation::kRepeat) {
    registers[kV] = registers[kU];
  }
  return true;
}

// A frame's CRC by the row fold where it takes the passes, else by
// Engine's chunked sweep.
template <typename Kernel, typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t
ComputeFrameCRCRowFolded(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  uint32_t registers[kCrcFramePasses];
  if (RowFoldPasses<Kernel>(passes, registers)) {
    return JoinPassRegisters<Kernel>(passes, registers);
  }
  return ComputeFrameCRCSwept<Engine>(table, passes);
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_ROW_FOLD_H
