/*
 * Holds a fixed table of frame geometries, each with a name, a flag that is true for the two-plane
 * rows, the frame info and the message that goes with its refusal. The table is built once, on
 * first use, and shared by reference. Callers take all rows or look one up by name, and a printed
 * row shows only that name.
 */
#include "refused_geometries.h"

#include <stdlib.h>
#include <string.h>

namespace framesig_test {

namespace {

constexpr uint32_t kMax = 0xFFFFFFFFu;

// Both rows with this text keep the crop inside the frame, 2 + 1918 = 1920 and 1 + 1079 = 1080, so
// the start offset alone is the reason for refusal.
const char kStartWarning[] = "CRC calculation: StartX StartY not supported.";
// The odd sizes still fit their planes, 1081 rows in 1088 and 1919 columns in 1920, so the crop
// bounds are not the reason here.
const char kOddWarning[] = "CRC calculation for odd resolution for panner format not supported.";

}  // namespace

// In each info the third and fourth numbers are the crop size, followed by plane height, stride
// and the crop's x and y. The longer messages repeat these six, so a changed number needs a
// changed text. In planar_crop_past_row_end, x 2 plus width 1920 ends at 1922, past the stride of
// 1920. In nv12_plane_beyond_32_bits, 65536 rows of 65536 bytes make 4294967296, one more than the
// largest 32-bit offset.
const std::vector<RefusedGeometry> &RefusedGeometries() {
  static const std::vector<RefusedGeometry> table = {
      {"nv12_crop_x", true, {1920, 1080, 1918, 1080, 1080, 1920, 2, 0}, kStartWarning},
      {"nv12_crop_y", true, {1920, 1080, 1920, 1079, 1080, 1920, 0, 1}, kStartWarning},
      {"planar_odd_height", false, {1920, 1081, 1920, 1081, 1088, 1920, 0, 0}, kOddWarning},
      {"planar_odd_width", false, {1919, 1080, 1919, 1080, 1080, 1920, 0, 0}, kOddWarning},
      {"nv12_crop_wider_than_stride",
       true,
       {1920, 1080, 1920, 1080, 1080, 1916, 0, 0},
       "CRC calculation: frame geometry not supported (crop 1920x1080 at 0,0, stride 1916, plane "
       "height 1080): the crop must lie inside the plane and within 32-bit offsets."},
      {"nv12_crop_wider_than_small_stride",
       true,
       {128, 16, 128, 16, 16, 64, 0, 0},
       "CRC calculation: frame geometry not supported (crop 128x16 at 0,0, stride 64, plane "
       "height 16): the crop must lie inside the plane and within 32-bit offsets."},
      {"nv12_crop_below_plane",
       true,
       {1920, 1088, 1920, 1088, 1080, 1920, 0, 0},
       "CRC calculation: frame geometry not supported (crop 1920x1088 at 0,0, stride 1920, plane "
       "height 1080): the crop must lie inside the plane and within 32-bit offsets."},
      {"nv12_crop_taller_than_plane",
       true,
       {16, 128, 16, 128, 64, 64, 0, 0},
       "CRC calculation: frame geometry not supported (crop 16x128 at 0,0, stride 64, plane "
       "height 64): the crop must lie inside the plane and within 32-bit offsets."},
      {"nv12_plane_beyond_32_bits",
       true,
       {65536, 65536, 64, 64, 65536, 65536, 0, 0},
       "CRC calculation: frame geometry not supported (crop 64x64 at 0,0, stride 65536, plane "
       "height 65536): the crop must lie inside the plane and within 32-bit offsets."},
      {"nv12_luma_plane_beyond_32_bits",
       true,
       {64, 64, 64, 64, 65536, 65536, 0, 0},
       "CRC calculation: frame geometry not supported (crop 64x64 at 0,0, stride 65536, plane "
       "height 65536): the crop must lie inside the plane and within 32-bit offsets."},
      {"nv12_stride_at_the_limit",
       true,
       {64, 64, 64, 64, 64, kMax, 0, 0},
       "CRC calculation: frame geometry not supported (crop 64x64 at 0,0, stride 4294967295, "
       "plane height 64): the crop must lie inside the plane and within 32-bit offsets."},
      {"planar_crop_past_row_end",
       false,
       {1920, 1080, 1920, 1080, 1080, 1920, 2, 0},
       "CRC calculation: frame geometry not supported (crop 1920x1080 at 2,0, stride 1920, plane "
       "height 1080): the crop must lie inside the plane and within 32-bit offsets."},
      {"planar_short_crop_past_row_end",
       false,
       {64, 16, 64, 16, 16, 64, 2, 0},
       "CRC calculation: frame geometry not supported (crop 64x16 at 2,0, stride 64, plane "
       "height 16): the crop must lie inside the plane and within 32-bit offsets."},
      {"planar_rows_beyond_32_bits",
       false,
       {64, 64, 64, 64, 0, 65536, 0, 65536},
       "CRC calculation: frame geometry not supported (crop 64x64 at 0,65536, stride 65536, plane "
       "height 0): the crop must lie inside the plane and within 32-bit offsets."},
      {"planar_tall_crop_beyond_32_bits",
       false,
       {16, 0x20000, 16, 0x20000, 0x20000, 0x10000, 0, 0},
       "CRC calculation: frame geometry not supported (crop 16x131072 at 0,0, stride 65536, "
       "plane height 131072): the crop must lie inside the plane and within 32-bit offsets."},
  };
  return table;
}

const RefusedGeometry &RefusedGeometryNamed(const char *name) {
  for (const RefusedGeometry &geometry : RefusedGeometries()) {
    if (strcmp(geometry.name, name) == 0) {
      return geometry;
    }
  }
  // A misspelt name ends the test process, as there is no row to return a reference to.
  abort();
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// RefusedGeometry.
void PrintTo(const RefusedGeometry &geometry, std::ostream *os) {
  *os << geometry.name;
}

}  // namespace framesig_test
