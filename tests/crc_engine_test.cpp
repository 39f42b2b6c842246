// The sampled CRC of one region against published values and the bitwise
// oracle.
#include <vector>

#include <gtest/gtest.h>

#include "crc/engine/crc_dispatch.h"
#include "crc_oracle.h"
#include "framesig.h"

namespace {

using framesig_test::FillPattern;
using framesig_test::PosixCrc;
using framesig_test::RegionOffsets;

// Each test gets a newly initialised handle, and Region forwards to the plane CRC call with the
// start row and column defaulting to 0, so a test names them only when it needs an offset.
class CrcEngineTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so Region never runs on a handle
  // whose initialisation failed.
  void SetUp() override { ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC), 0); }

  uint32_t Region(uint32_t start, const uint8_t *plane, uint32_t stride, uint32_t step,
                  uint32_t width, uint32_t height, uint32_t startRow = 0, uint32_t startCol = 0) {
    return VideoCRCComputePlaneCRC(&handle_, start, plane, stride, step, width, height, startRow,
                                   startCol);
  }

  VideoCRCCheckerHandle handle_;
};

// Pins the oracle to a known constant first, since the parameterised tests below trust it for
// their expected values. The value covers the nine digits alone, without the length that the cksum
// utility appends.
TEST_F(CrcEngineTest, OracleGivesThePublishedCheckValue) {
  const std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(PosixCrc(0, digits), 0x765E7680u);
}

TEST_F(CrcEngineTest, NineSampledDigitsGiveTheCheckValue) {
  // One row of 57 bytes samples columns 0, 7, ..., 56: the nine digits.
  std::vector<uint8_t> row(57, 0xEE);
  for (int i = 0; i < 9; ++i) {
    // Every byte between the digits stays 0xEE, so reading a wrong column would change the CRC.
    row[7 * i] = static_cast<uint8_t>('1' + i);
  }
  EXPECT_EQ(Region(0, row.data(), 57, 1, 57, 1), 0x765E7680u);
}

TEST_F(CrcEngineTest, SingleBytesAndEmptyRegions) {
  const uint8_t zero = 0;
  const uint8_t one = 1;
  // A zero byte leaves a zero register at zero, so only the final complement shows.
  EXPECT_EQ(Region(0, &zero, 1, 1, 1, 1), 0xFFFFFFFFu);
  // The single set bit leaves the generator polynomial 0x04C11DB7 in the register, and its
  // complement is 0xFB3EE248.
  EXPECT_EQ(Region(0, &one, 1, 1, 1, 1), 0xFB3EE248u);
  // An empty region reads nothing and returns the start value complemented.
  EXPECT_EQ(Region(0, nullptr, 0, 1, 0, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Region(0xFFFFFFFFu, nullptr, 0, 1, 5, 0), 0u);
}

TEST_F(CrcEngineTest, EightByEightRegionSamplesItsFourCorners) {
  uint8_t plane[64];
  for (int i = 0; i < 64; ++i) {
    plane[i] = static_cast<uint8_t>(i);
  }
  // Each byte equals its offset, so rows and columns 0 and 7 give 0, 7, 56 and 63.
  EXPECT_EQ(Region(0, plane, 8, 1, 8, 8), 0xAC338620u);
  EXPECT_EQ(PosixCrc(0, {0, 7, 56, 63}), 0xAC338620u);
}

// Region sizes 1 to 7 sample only index 0; 8 samples 0 and 7.
struct SpanCase {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> sampled;  // bytes of a plane whose byte r*16+c is r*16+c
};

class CrcEngineSpanTest : public CrcEngineTest, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(CrcEngineSpanTest, SamplesEverySeventhRowAndColumn) {
  uint8_t plane[16 * 16];
  for (int i = 0; i < 256; ++i) {
    plane[i] = static_cast<uint8_t>(i);
  }
  // The stride stays 16 whatever the region's width, so row 7 starts at byte 112 and its column 7
  // is byte 119.
  EXPECT_EQ(Region(0, plane, 16, 1, GetParam().width, GetParam().height),
            PosixCrc(0, GetParam().sampled));
}

INSTANTIATE_TEST_SUITE_P(
    Spans, CrcEngineSpanTest,
    ::testing::Values(SpanCase{1, 1, {0}}, SpanCase{7, 7, {0}}, SpanCase{8, 1, {0, 7}},
                      SpanCase{1, 8, {0, 112}}, SpanCase{8, 8, {0, 7, 112, 119}},
                      SpanCase{15, 15, {0, 7, 14, 112, 119, 126, 224, 231, 238}}));

TEST_F(CrcEngineTest, StartColumnCountsBytesNotSamples) {
  // pixelStep 2, startCol 6, width 3: only the byte 6 after each sampled row's start.
  std::vector<uint8_t> plane(20 * 9);
  FillPattern(plane.data(), plane.size(), 3);
  // Width 3 reaches only sample 0 of a row, and height 9 reaches rows 0 and 7. Counting startCol
  // in samples would read byte 12 instead of 6.
  EXPECT_EQ(Region(0, plane.data(), 20, 2, 3, 9, 0, 6), PosixCrc(0, {plane[6], plane[7 * 20 + 6]}));
}

TEST_F(CrcEngineTest, ChainsFromTheStartValue) {
  const std::vector<uint8_t> bytes = {0x80, 0xFF, 0x00, 0x7F};
  // Width 4 samples column 0 only, so 0x80 alone enters the CRC.
  EXPECT_EQ(Region(0x12345678u, bytes.data(), 4, 1, 4, 1), PosixCrc(0x12345678u, {0x80}));
}

// Random regions, bytes over the whole range 0 to 255, against the oracle.
struct RegionCase {
  uint32_t stride, pixelStep, width, height, startRow, startCol, start;
};

class CrcEngineRegionTest : public CrcEngineTest,
                            public ::testing::WithParamInterface<RegionCase> {};

TEST_P(CrcEngineRegionTest, MatchesTheBitwiseOracle) {
  const RegionCase &c = GetParam();
  // Holds whole rows down to the region's last one. The cast widens the product before it can wrap
  // in 32 bits.
  std::vector<uint8_t> plane(static_cast<size_t>(c.stride) * (c.startRow + c.height));
  FillPattern(plane.data(), plane.size(), c.stride + c.width);
  std::vector<uint8_t> sampled;
  // The order of these offsets matters, because a CRC depends on byte order.
  for (size_t offset :
       RegionOffsets(0, c.stride, c.pixelStep, c.width, c.height, c.startRow, c.startCol)) {
    sampled.push_back(plane[offset]);
  }
  EXPECT_EQ(Region(c.start, plane.data(), c.stride, c.pixelStep, c.width, c.height, c.startRow,
                   c.startCol),
            PosixCrc(c.start, sampled));
}

// In each case startCol + width * pixelStep equals the stride, as in 1 + 960 * 2 = 1921, so the
// region ends exactly at the row's end. Width 50 also samples its last column, 49.
INSTANTIATE_TEST_SUITE_P(Regions, CrcEngineRegionTest,
                         ::testing::Values(RegionCase{1920, 1, 1920, 1080, 0, 0, 0},
                                           RegionCase{1921, 2, 960, 540, 3, 1, 0xDEADBEEFu},
                                           RegionCase{63, 1, 50, 50, 9, 13, 0xFFFFFFFFu},
                                           RegionCase{29, 1, 29, 1, 0, 0, 0x1u}));

}  // namespace
