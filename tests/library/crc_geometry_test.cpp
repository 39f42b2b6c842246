// Which frame geometries the CRC check accepts: the layout rules and the
// limits that keep every read inside the described frame and every offset
// inside 32 bits. Only the geometry is examined; no frame memory is needed.
#include <gtest/gtest.h>

#include "crc/crc_geometry.h"
#include "framesig.h"

namespace {

using framesig::FramePasses;
using framesig::FramePlan;
using framesig::PlanFramePasses;

constexpr uint32_t kMax = 0xFFFFFFFFu;

struct PlanCase {
  const char *name;
  bool semiPlanar;
  VideoCRCFrameInfo
      info;  // width, height, cropWidth, cropHeight, planeHeight, stride, cropX, cropY
  FramePlan plan;
};

class FramePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FramePlanTest, TellsWhetherTheFrameIsSupported) {
  FramePasses passes;
  EXPECT_EQ(PlanFramePasses(GetParam().info, GetParam().semiPlanar, &passes), GetParam().plan);
}

constexpr FramePlan kOk = FramePlan::kAccepted;
constexpr FramePlan kStart = FramePlan::kCropStartNotSupported;
constexpr FramePlan kOdd = FramePlan::kOddPlanarSize;
constexpr FramePlan kLimits = FramePlan::kOutsideLimits;

INSTANTIATE_TEST_SUITE_P(
    Geometries, FramePlanTest,
    ::testing::Values(
        // Two-plane layout rules.
        PlanCase{"nv12_1080p", true, {1920, 1080, 1920, 1080, 1088, 1920, 0, 0}, kOk},
        PlanCase{"nv12_odd_crop_odd_stride", true, {1919, 1079, 1919, 1079, 1079, 1919, 0, 0}, kOk},
        PlanCase{"nv12_empty", true, {0, 0, 0, 0, 0, 0, 0, 0}, kOk},
        PlanCase{"nv12_crop_x", true, {1920, 1080, 1918, 1080, 1080, 1920, 2, 0}, kStart},
        PlanCase{"nv12_crop_y", true, {1920, 1080, 1920, 1078, 1080, 1920, 0, 1}, kStart},
        // Two-plane limits: the crop inside the luma plane it describes.
        PlanCase{"nv12_crop_wider_than_stride",
                 true,
                 {1921, 1080, 1921, 1080, 1080, 1920, 0, 0},
                 kLimits},
        PlanCase{"nv12_zero_stride", true, {16, 16, 16, 16, 16, 0, 0, 0}, kLimits},
        PlanCase{
            "nv12_crop_below_plane", true, {1920, 1088, 1920, 1088, 1080, 1920, 0, 0}, kLimits},
        // Two-plane limits: stride * planeHeight in 32 bits, exactly 0xFFFFFFFF allowed.
        PlanCase{"nv12_plane_offset_at_limit",
                 true,
                 {65535, 65537, 65535, 65537, 65537, 65535, 0, 0},
                 kOk},
        PlanCase{"nv12_plane_offset_beyond",
                 true,
                 {65535, 65538, 65535, 65537, 65538, 65535, 0, 0},
                 kLimits},
        PlanCase{"nv12_widest_stride", true, {0, 0, kMax - 1, 1, 1, kMax - 1, 0, 0}, kOk},
        PlanCase{"nv12_stride_max", true, {0, 0, 2, 1, 1, kMax, 0, 0}, kLimits},
        PlanCase{"nv12_crop_height_max", true, {0, 0, 1, kMax, kMax, 1, 0, 0}, kLimits},
        // Three-plane layout rules.
        PlanCase{"planar_1080p", false, {1920, 1080, 1920, 1080, 1080, 1920, 0, 0}, kOk},
        PlanCase{"planar_offset_crop", false, {1920, 1080, 1916, 1078, 0, 1920, 3, 1}, kOk},
        PlanCase{"planar_odd_height", false, {1920, 1081, 1920, 1081, 1088, 1920, 0, 0}, kOdd},
        PlanCase{"planar_odd_width", false, {1919, 1080, 1919, 1080, 1080, 1920, 0, 0}, kOdd},
        // Three-plane limits: the crop inside its rows; planeHeight plays no part.
        PlanCase{"planar_crop_at_row_end", false, {64, 32, 60, 32, 0, 64, 4, 0}, kOk},
        PlanCase{"planar_crop_past_row_end", false, {64, 32, 60, 32, 32, 64, 5, 0}, kLimits},
        PlanCase{"planar_crop_x_huge", false, {0, 0, 2, 2, 0, 64, kMax, 0}, kLimits},
        // Three-plane limits: first-sample and last-sample offsets in 32 bits.
        PlanCase{"planar_origin_at_limit", false, {0, 0, 0, 2, 0, 65536, 65535, 65535}, kOk},
        PlanCase{"planar_origin_beyond", false, {0, 0, 2, 2, 0, 65536, 0, 65536}, kLimits},
        // Row 7 of stride 613566756 starts at 0xFFFFFFFC; one byte more of stride wraps.
        PlanCase{"planar_last_sample_below_limit", false, {0, 0, 2, 8, 0, 613566756u, 0, 0}, kOk},
        PlanCase{"planar_last_sample_beyond", false, {0, 0, 2, 8, 0, 613566757u, 0, 0}, kLimits}),
    [](const ::testing::TestParamInfo<PlanCase> &test) { return std::string(test.param.name); });

}  // namespace
