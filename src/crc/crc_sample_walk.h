// Copies the sampled bytes of one region, in sampling order, into a caller's
// buffer a chunk at a time, so that an engine can run a wide CRC over
// contiguous bytes instead of one table lookup per sample.
//
// The walk joins the rows: a chunk may end inside a row and the next chunk
// continues there, so a region's samples form one stream whatever its width.
// Offsets follow the byte-at-a-time loop exactly: origin = plane + (startRow *
// stride + startCol) and each sample at (row * stride + col * pixelStep), all in
// 32-bit unsigned arithmetic. Only sampled bytes are read.
#ifndef FRAMESIG_CRC_CRC_SAMPLE_WALK_H
#define FRAMESIG_CRC_CRC_SAMPLE_WALK_H

#include <stddef.h>
#include <stdint.h>

#include "crc_engine.h"

namespace framesig {

class SampleWalk {
 public:
  // The largest region width or height for which the byte-at-a-time loop's
  // 32-bit counter reaches the end without wrapping: every larger size has
  // the sampled index 0xFFFFFFFC, after which the counter wraps to 3.
  static constexpr uint32_t kLargestSize = (UINT32_MAX / kCrcSampleStep) * kCrcSampleStep;

  static bool Supports(uint32_t regionWidth, uint32_t regionHeight) {
    return regionWidth <= kLargestSize && regionHeight <= kLargestSize;
  }

  // Sampled positions along a size: ceil(size / 7).
  static uint64_t SampledCount(uint32_t size) {
    return (uint64_t{size} + kCrcSampleStep - 1) / kCrcSampleStep;
  }

  // Number of bytes the walk produces for a region it supports.
  static uint64_t SampleCount(uint32_t regionWidth, uint32_t regionHeight) {
    return SampledCount(regionWidth) * SampledCount(regionHeight);
  }

  SampleWalk(const uint8_t *plane, uint32_t stride, uint32_t pixelStep, uint32_t regionWidth,
             uint32_t regionHeight, uint32_t startRow, uint32_t startCol)
      : origin_(plane + static_cast<uint32_t>(startRow * stride + startCol)),
        rowStep_(kCrcSampleStep * stride),
        columnStep_(kCrcSampleStep * pixelStep),
        columns_(static_cast<uint32_t>(SampledCount(regionWidth))),
        height_(regionHeight) {}

  // Writes up to capacity further samples to out and returns how many it
  // wrote; fewer than capacity only when the region is exhausted.
  uint32_t Gather(uint8_t *out, uint32_t capacity) {
    uint32_t filled = 0;
    while (filled < capacity && row_ < height_) {
      uint32_t run = columns_ - column_;
      if (run > capacity - filled) {
        run = capacity - filled;
      }
      CopyRun(out + filled, run);
      filled += run;
      column_ += run;
      if (column_ == columns_) {
        NextRow();
      }
    }
    return filled;
  }

 private:
  static constexpr uint32_t kUnroll = 8;

  void NextRow() {
    row_ += kCrcSampleStep;
    rowOffset_ += rowStep_;
    offset_ = rowOffset_;
    column_ = 0;
  }

  // Copies count samples of the current row, starting at offset_.
  void CopyRun(uint8_t *out, uint32_t count) {
    if (count == 0) {
      return;
    }
    const uint64_t last = uint64_t{offset_} + uint64_t{count - 1} * columnStep_;
    if (last <= UINT32_MAX) {
      // No offset of the run wraps: plain pointer arithmetic gives the same
      // bytes, and the usual steps get fixed displacements.
      const uint8_t *source = origin_ + offset_;
      switch (columnStep_) {
        case kCrcSampleStep:
          CopyStrided<kCrcSampleStep>(source, out, count);
          break;
        case 2 * kCrcSampleStep:
          CopyStrided<2 * kCrcSampleStep>(source, out, count);
          break;
        default:
          CopyStrided(source, columnStep_, out, count);
          break;
      }
      offset_ += count * columnStep_;
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        out[i] = origin_[offset_];
        offset_ += columnStep_;
      }
    }
  }

  template <uint32_t kStep>
  static void CopyStrided(const uint8_t *source, uint8_t *out, uint32_t count) {
    CopyStrided(source, kStep, out, count);
  }

  static inline __attribute__((always_inline)) void CopyStrided(const uint8_t *source, size_t step,
                                                                uint8_t *out, uint32_t count) {
    uint32_t i = 0;
    for (; i + kUnroll <= count; i += kUnroll) {
      const uint8_t *at = source + i * step;
      for (uint32_t k = 0; k < kUnroll; ++k) {
        out[i + k] = at[k * step];
      }
    }
    for (; i < count; ++i) {
      out[i] = source[i * step];
    }
  }

  const uint8_t *origin_;
  uint32_t rowStep_;     // 7 * stride, wrapping
  uint32_t columnStep_;  // 7 * pixelStep, wrapping
  uint32_t columns_;     // sampled columns per sampled row
  uint32_t height_;
  uint32_t row_ = 0;        // index of the current row within the region
  uint32_t rowOffset_ = 0;  // row_ * stride, wrapping
  uint32_t column_ = 0;     // samples of the current row already copied
  uint32_t offset_ = 0;     // offset of the next sample, wrapping
};

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_SAMPLE_WALK_H
