// The plane difference engine on planes tampered in a known rectangle: the
// numbers follow from the tampering itself (every sample in the rectangle
// off by delta, none outside), at block edges, partial blocks and padding.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "compare/plane_difference.h"

namespace {

using framesig::host::DiffPlane;
using framesig::host::DiffSettings;
using framesig::host::PlaneRegion;

// One tampering: the plane's layout in samples, the rectangle that is changed, the amount added to
// each sample in it, and the side of the square blocks in which differences are reported.
struct Case {
  const char *name;
  uint32_t sampleBytes;
  uint32_t width, height, strideSamples;  // stride past the width is padding
  uint32_t x, y, w, h;                    // the tampered rectangle
  uint32_t delta;
  uint32_t block;
};

// The planes are mostly not whole numbers of blocks. In the second row 33x17 samples give 3
// columns and 2 rows of blocks, and sample (32, 16) is alone in the last one, index 1 * 3 + 2 = 5.
const Case kCases[] = {
    {"one_sample_top_left", 1, 33, 17, 33, 0, 0, 1, 1, 200, 16},
    {"bottom_right_partial_block", 1, 33, 17, 40, 32, 16, 1, 1, 1, 16},
    {"across_blocks", 1, 64, 64, 64, 15, 15, 2, 18, 7, 16},
    {"whole_plane_small_blocks", 1, 20, 6, 24, 0, 0, 20, 6, 3, 4},
    {"deep_low_bits", 2, 37, 19, 40, 3, 5, 30, 2, 1023, 8},
    {"deep_high_bits", 2, 37, 19, 37, 36, 0, 1, 19, 65472, 16},
};

class PlaneDifferenceTest : public ::testing::TestWithParam<Case> {};

// Stores a sample low byte first. The position is a byte offset, not a sample index, so callers
// scale by sampleBytes beforehand.
void Put(std::vector<uint8_t> *bytes, uint64_t at, uint32_t sampleBytes, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  if (sampleBytes == 2) {
    (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
  }
}

TEST_P(PlaneDifferenceTest, NumbersFollowTheTamperedRectangle) {
  const Case &c = GetParam();
  // The peak is the full range of the sample's bytes; the largest delta, 65472, plus a base value
  // of at most 12 still fits under 65535.
  const uint32_t peak = c.sampleBytes == 1 ? 255 : 65535;
  const uint64_t stride = uint64_t{c.strideSamples} * c.sampleBytes;
  std::vector<uint8_t> a(stride * c.height), b;
  // In two-byte samples the odd bytes are the high halves, and zero there keeps the whole sample
  // below 13.
  for (size_t i = 0; i < a.size(); ++i) {
    // Values below 13: + delta stays in range.
    a[i] = c.sampleBytes == 2 && i % 2 == 1 ? 0 : static_cast<uint8_t>(i * 7 % 13);
  }
  b = a;
  for (uint32_t y = c.y; y < c.y + c.h; ++y) {
    for (uint32_t x = c.x; x < c.x + c.w; ++x) {
      const uint64_t at = stride * y + uint64_t{x} * c.sampleBytes;
      uint32_t value = a[at] | (c.sampleBytes == 2 ? a[at + 1] << 8 : 0);
      Put(&b, at, c.sampleBytes, value + c.delta);
    }
  }
  // Padding differs too and must not count.
  for (uint32_t y = 0; y < c.height; ++y) {
    // Runs from the first byte after the visible width to the end of the row, and not at all where
    // the stride equals the width.
    for (uint64_t at = stride * y + uint64_t{c.width} * c.sampleBytes; at < stride * (y + 1);
         ++at) {
      b[at] ^= 0xFF;
    }
  }
  const PlaneRegion region = {"y", 0, stride, c.width, c.height, c.sampleBytes, peak, 0, 0, false};
  DiffSettings settings;
  settings.block = c.block;
  const framesig::host::PlaneDifference d = DiffPlane(region, a.data(), b.data(), settings);

  const uint64_t area = uint64_t{c.w} * c.h;
  EXPECT_EQ(d.maxDiff, c.delta);
  EXPECT_EQ(d.differing, area);
  // The 64-bit area comes first so that the product is computed in 64 bits: 19 * 65472 * 65472 is
  // far beyond 32. For across_blocks it is 36 * 7 * 7 = 1764.
  EXPECT_EQ(d.sumSquares, area * c.delta * c.delta);
  EXPECT_EQ(d.box.x, c.x);
  EXPECT_EQ(d.box.y, c.y);
  EXPECT_EQ(d.box.width, c.w);
  EXPECT_EQ(d.box.height, c.h);
  // The mean is taken over the whole visible plane, not over the rectangle, and leaves out the
  // padding.
  const double mse = static_cast<double>(area) * c.delta * c.delta / (uint64_t{c.width} * c.height);
  EXPECT_NEAR(d.Psnr(), 10 * std::log10(static_cast<double>(peak) * peak / mse), 1e-9);
  std::set<uint32_t> expected;
  // Rounds up so that a partial block at the right edge has its own column; block indices count
  // row by row.
  const uint32_t columns = (c.width + c.block - 1) / c.block;
  // The last block comes from the last tampered sample, hence the - 1. In across_blocks rows 15 to
  // 32 touch block rows 0 to 2 and columns 15 to 16 touch block columns 0 and 1, giving blocks 0,
  // 1, 4, 5, 8 and 9.
  for (uint32_t by = c.y / c.block; by <= (c.y + c.h - 1) / c.block; ++by) {
    for (uint32_t bx = c.x / c.block; bx <= (c.x + c.w - 1) / c.block; ++bx) {
      expected.insert(by * columns + bx);
    }
  }
  EXPECT_EQ(std::set<uint32_t>(d.blocks.begin(), d.blocks.end()), expected);
  // Building a set above discards the order, so the ascending order is checked on the list itself.
  EXPECT_TRUE(std::is_sorted(d.blocks.begin(), d.blocks.end()));

  // The same plane against itself: identical, infinite PSNR, empty box.
  const framesig::host::PlaneDifference same = DiffPlane(region, a.data(), a.data(), settings);
  EXPECT_TRUE(same.Identical());
  EXPECT_TRUE(std::isinf(same.Psnr()));
  EXPECT_EQ(same.box.width, 0u);
  EXPECT_TRUE(same.blocks.empty());
}

INSTANTIATE_TEST_SUITE_P(Rectangles, PlaneDifferenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) {
                           return std::string(param.param.name);
                         });

}  // namespace
