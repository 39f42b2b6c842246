// How two frames differ in one plane: the sum of squared differences and its
// PSNR, the largest difference, how many samples differ, the box around them
// and the blocks of a grid that hold any. Optionally SSIM.
#ifndef FRAMESIG_HOST_COMPARE_PLANE_DIFFERENCE_H
#define FRAMESIG_HOST_COMPARE_PLANE_DIFFERENCE_H

#include <stdint.h>

#include <vector>

#include "compare/frame_planes.h"

namespace framesig::host {

constexpr uint32_t kDefaultBlock = 16;

struct DiffSettings {
  uint32_t block = kDefaultBlock;  // side of a grid block, in samples and rows
  bool ssim = false;
};

// In the plane's samples and rows; all zero when nothing differs.
struct DiffBox {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct PlaneDifference {
  const char *plane = "";
  uint32_t peak = 0;
  uint64_t samples = 0;
  uint64_t sumSquares = 0;
  uint32_t maxDiff = 0;
  uint64_t differing = 0;  // samples that differ
  DiffBox box;
  uint32_t block = kDefaultBlock;
  uint32_t blockColumns = 0;
  uint32_t blockRows = 0;
  std::vector<uint32_t> blocks;  // row * blockColumns + column of each differing block, ascending
  bool hasSsim = false;
  double ssim = 0;  // NaN where the plane is too small for one window

  bool Identical() const { return differing == 0; }
  // 10 log10(peak^2 / mean squared difference); +infinity when identical.
  double Psnr() const;
};

// Compares the plane region of two frames, a and b pointing at each frame's
// first byte; both hold every byte of the region. settings.block at least 1.
PlaneDifference DiffPlane(const PlaneRegion &region, const uint8_t *a, const uint8_t *b,
                          const DiffSettings &settings);

// PSNR of a mean squared difference of sumSquares over samples at that peak.
double PsnrOf(uint64_t sumSquares, uint64_t samples, uint32_t peak);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_PLANE_DIFFERENCE_H
