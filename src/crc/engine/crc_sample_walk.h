// Copies the sampled bytes of one region, in sampling order, into a caller's
// buffer a chunk at a time, so that an engine can run a wide CRC over
// contiguous bytes instead of one table lookup per sample.
//
// The walk joins the rows: a chunk may end inside a row and the next chunk
// continues there, so a region's samples form one stream whatever its width.
// Offsets wrap in 32 bits exactly as the byte-at-a-time loop's do (CrcRegion).
// Where a row's offsets do not wrap, the engine's run copier copies its
// samples, and may read the bytes between them; it is also told where the
// same bytes lie in the sampled row about kPrefetchLeadBytes of row further
// on (PrefetchRows), so that it can ask for them while it works on these:
// the rows are 7 * stride bytes apart, too far for the CPU's own
// prefetchers to follow. The row fold (crc_row_fold.h) prefetches the same
// way.
#ifndef FRAMESIG_CRC_ENGINE_CRC_SAMPLE_WALK_H
#define FRAMESIG_CRC_ENGINE_CRC_SAMPLE_WALK_H

#include <stddef.h>
#include <stdint.h>

#include "crc/engine/crc_region.h"

namespace framesig {

// Bytes an engine gathers before it pushes them: small enough for the stack
// and for L1.
constexpr uint32_t kGatherChunkBytes = 1024;

// The largest region width or height for which the byte-at-a-time loop's
// 32-bit counter reaches the end without wrapping: every larger size has the
// sampled index 0xFFFFFFFC, after which the counter wraps to 3.
constexpr uint32_t kLargestWalkedSize = (UINT32_MAX / kCrcSampleStep) * kCrcSampleStep;

// The run copier prefetches the sampled row about this many bytes of row
// ahead (at least the next one): far enough to hide the memory's latency,
// near enough that what it fetches is still in L1 when it is read.
constexpr uint64_t kPrefetchLeadBytes = 4096;

// Sampled rows between a row and the one its run copier prefetches, for rows
// of columns samples columnStep bytes apart.
inline uint64_t PrefetchRows(uint32_t columns, uint32_t columnStep) {
  const uint64_t rowBytes = uint64_t{columns} * columnStep;
  return rowBytes >= kPrefetchLeadBytes ? 1 : kPrefetchLeadBytes / (rowBytes + 1);
}

inline bool WalkSupports(const CrcRegion &region) {
  return region.regionWidth <= kLargestWalkedSize && region.regionHeight <= kLargestWalkedSize;
}

// Sampled positions along a size: ceil(size / 7).
inline uint64_t SampledCount(uint32_t size) {
  return (uint64_t{size} + kCrcSampleStep - 1) / kCrcSampleStep;
}

// Number of bytes a walk produces for a region it supports.
inline uint64_t SampleCount(const CrcRegion &region) {
  return SampledCount(region.regionWidth) * SampledCount(region.regionHeight);
}

// Copies count samples that lie step bytes apart, from source on, to out.
inline void CopySamples(const uint8_t *source, size_t step, uint8_t *out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = source[i * step];
  }
}

// Walks one region for an engine whose run copier copies the samples of one
// row: RunCopier::CopyRun(source, step, out, count, ahead) does what
// CopySamples does and reads no byte before source or after the run's last
// sample; it may prefetch the run's bytes moved by ahead, which lie inside
// the region (ahead is 0 on the region's last sampled rows).
template <typename RunCopier>
class SampleWalk {
 public:
  SampleWalk(const uint8_t *plane, const CrcRegion &region)
      : origin_(plane + static_cast<uint32_t>(region.startRow * region.stride + region.startCol)),
        rowStep_(kCrcSampleStep * region.stride),
        columnStep_(kCrcSampleStep * region.pixelStep),
        columns_(static_cast<uint32_t>(SampledCount(region.regionWidth))),
        height_(region.regionHeight),
        aheadRows_(PrefetchRows(columns_, columnStep_)),
        aheadBytes_(uint64_t{kCrcSampleStep} * aheadRows_ * region.stride) {}

  // Writes up to capacity further samples to out and returns how many it
  // wrote; fewer than capacity only when the region is exhausted.
  uint32_t Gather(uint8_t *out, uint32_t capacity) {
    return GatherInto<false>(out, nullptr, capacity);
  }

  // As Gather, and writes the byte one after each sample to outNext: the
  // second component of an interleaved plane, whose region is this one's on
  // a plane one byte on. RunCopier::CopyPairRun(source, step, out, outNext,
  // count, ahead) copies both, as CopyRun does the first.
  uint32_t GatherPair(uint8_t *out, uint8_t *outNext, uint32_t capacity) {
    return GatherInto<true>(out, outNext, capacity);
  }

 private:
  void NextRow() {
    row_ += kCrcSampleStep;
    rowOffset_ += rowStep_;
    offset_ = rowOffset_;
    column_ = 0;
  }

  template <bool kPair>
  uint32_t GatherInto(uint8_t *out, uint8_t *outNext, uint32_t capacity) {
    uint32_t filled = 0;
    while (filled < capacity && row_ < height_) {
      uint32_t run = columns_ - column_;
      if (run > capacity - filled) {
        run = capacity - filled;
      }
      CopyRun<kPair>(out + filled, kPair ? outNext + filled : nullptr, run);
      filled += run;
      column_ += run;
      if (column_ == columns_) {
        NextRow();
      }
    }
    return filled;
  }

  // Copies count samples of the current row, starting at offset_, and with
  // kPair the bytes one after them.
  template <bool kPair>
  void CopyRun(uint8_t *out, uint8_t *outNext, uint32_t count) {
    if (count == 0) {
      return;
    }
    const uint64_t last = uint64_t{offset_} + uint64_t{count - 1} * columnStep_;
    if (last <= UINT32_MAX) {
      // No offset of the run wraps: plain pointer arithmetic reads the same
      // bytes.
      if constexpr (kPair) {
        RunCopier::CopyPairRun(origin_ + offset_, columnStep_, out, outNext, count,
                               PrefetchDistance(last));
      } else {
        RunCopier::CopyRun(origin_ + offset_, columnStep_, out, count, PrefetchDistance(last));
      }
      offset_ += count * columnStep_;
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        out[i] = origin_[offset_];
        if constexpr (kPair) {
          outNext[i] = (origin_ + 1)[offset_];
        }
        offset_ += columnStep_;
      }
    }
  }

  // How far ahead the run ending at offset last can prefetch: the same
  // columns aheadRows_ sampled rows on, when those exist and their
  // offsets do not wrap either.
  size_t PrefetchDistance(uint64_t last) const {
    const bool rowsAhead = uint64_t{row_} + uint64_t{kCrcSampleStep} * aheadRows_ < height_;
    return rowsAhead && last + aheadBytes_ <= UINT32_MAX ? static_cast<size_t>(aheadBytes_) : 0;
  }

  const uint8_t *origin_;
  uint32_t rowStep_;     // 7 * stride, wrapping
  uint32_t columnStep_;  // 7 * pixelStep, wrapping
  uint32_t columns_;     // sampled columns per sampled row
  uint32_t height_;
  uint64_t aheadRows_;      // sampled rows between a run and the one it prefetches
  uint64_t aheadBytes_;     // the prefetch distance, when it applies
  uint32_t row_ = 0;        // index of the current row within the region
  uint32_t rowOffset_ = 0;  // row_ * stride, wrapping
  uint32_t column_ = 0;     // samples of the current row already copied
  uint32_t offset_ = 0;     // offset of the next sample, wrapping
};

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_SAMPLE_WALK_H
