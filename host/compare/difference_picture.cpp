/*
 * Builds RGB images at luma size from raw planes and hands them to the PNG encoder of the loaded
 * library table. Samples of either width are read through one accessor, and each luma pixel is
 * mapped to the samples that cover it by the plane's shifts. The heat map takes the worst relative
 * difference over the planes for each pixel, gathers the bounding box in the same pass and draws
 * the frame last, once the box is known.
 */
#include "compare/difference_picture.h"

#include <string.h>

#include <algorithm>

#include "compare/compare_functions.h"

namespace framesig::host {

namespace {

constexpr uint32_t kChannels = 3;
constexpr uint32_t kMaxByte = 255;

uint32_t SampleAt(const PlaneRegion &plane, const uint8_t *frame, uint32_t x, uint32_t y) {
  // The offsets are computed in 64 bits, so large frames don't wrap.
  const uint8_t *at = frame + plane.offset + plane.stride * y + uint64_t{x} * plane.sampleBytes;
  if (plane.sampleBytes == 1) {
    return *at;
  }
  // Put together from single bytes, low one first, so the address needs no alignment.
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8;
}

// The plane's samples under luma pixel (x, y): one for a plane of its own,
// the pair of an interleaved one.
template <typename Visit>
void ForSamplesUnder(const PlaneRegion &plane, uint32_t x, uint32_t y, Visit visit) {
  // The clamp repeats the last row when the shift reaches past it: luma row 4 with shift 1 gives
  // row 2, which becomes 1 in a plane of two rows.
  const uint32_t row = std::min(plane.height - 1, y >> plane.shiftY);
  if (plane.interleaved) {
    // Luma columns 4 and 5 with shift 1 both give pair 4, so samples 4 and 5 are visited.
    const uint32_t pair = (x >> plane.shiftX) * 2;
    visit(pair, row);
    visit(pair + 1, row);
    return;
  }
  visit(std::min(plane.width - 1, x >> plane.shiftX), row);
}

void SetPixel(RgbImage *image, uint32_t x, uint32_t y, const uint8_t rgb[3]) {
  uint8_t *at = &image->pixels[(uint64_t{y} * image->width + x) * kChannels];
  memcpy(at, rgb, kChannels);
}

void DrawBoxAround(RgbImage *image, const DiffBox &box) {
  if (box.width == 0) {
    return;
  }
  // Signed 64-bit, because a box at column or row 0 has its edge at -1, which plot then drops. A
  // box at x 2 of width 4 gets its edges at columns 1 and 6.
  const int64_t left = int64_t{box.x} - 1, top = int64_t{box.y} - 1;
  const int64_t right = int64_t{box.x} + box.width, bottom = int64_t{box.y} + box.height;
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < image->width && y < image->height) {
      SetPixel(image, static_cast<uint32_t>(x), static_cast<uint32_t>(y), kBoxColour);
    }
  };
  for (int64_t x = left; x <= right; ++x) {
    plot(x, top);
    plot(x, bottom);
  }
  for (int64_t y = top; y <= bottom; ++y) {
    plot(left, y);
    plot(right, y);
  }
}

}  // namespace

RgbImage LumaPicture(const PlaneRegion &luma, const uint8_t *frame) {
  RgbImage image;
  image.width = luma.width;
  image.height = luma.height;
  image.pixels.resize(uint64_t{luma.width} * luma.height * kChannels);
  for (uint32_t y = 0; y < luma.height; ++y) {
    for (uint32_t x = 0; x < luma.width; ++x) {
      // Multiplied before dividing to keep precision: 512 at peak 1023 gives 130560 / 1023 = 127.
      // Even a 16-bit sample times 255 fits 32 bits.
      const uint32_t value = SampleAt(luma, frame, x, y) * kMaxByte / luma.peak;
      // A sample can exceed the peak when bits outside the format's value are set, hence the
      // clamp.
      const uint8_t grey = static_cast<uint8_t>(std::min(value, kMaxByte));
      const uint8_t rgb[3] = {grey, grey, grey};
      SetPixel(&image, x, y, rgb);
    }
  }
  return image;
}

// Needs at least one plane, with luma first. A subsampled chroma sample colours every luma pixel
// above it, so one differing 4:2:0 sample shows as a 2 x 2 patch.
RgbImage HeatPicture(const std::vector<PlaneRegion> &planes, const uint8_t *a, const uint8_t *b,
                     DiffBox *box) {
  const PlaneRegion &luma = planes[0];
  RgbImage image;
  image.width = luma.width;
  image.height = luma.height;
  image.pixels.assign(uint64_t{luma.width} * luma.height * kChannels, 0);
  uint32_t firstX = UINT32_MAX, lastX = 0, firstY = UINT32_MAX, lastY = 0;
  for (uint32_t y = 0; y < luma.height; ++y) {
    for (uint32_t x = 0; x < luma.width; ++x) {
      double worst = 0;
      for (const PlaneRegion &plane : planes) {
        ForSamplesUnder(plane, x, y, [&](uint32_t px, uint32_t py) {
          const uint32_t sa = SampleAt(plane, a, px, py), sb = SampleAt(plane, b, px, py);
          const uint32_t d = sa > sb ? sa - sb : sb - sa;
          worst = std::max(worst, static_cast<double>(d) / plane.peak);
        });
      }
      if (worst == 0) {
        continue;
      }
      // Half the peak gives 64 + 0.5 * 191 = 159.5, stored as 159.
      const double level = kHeatFloor + worst * (kMaxByte - kHeatFloor);
      const uint8_t rgb[3] = {static_cast<uint8_t>(std::min<double>(level, kMaxByte)), 0, 0};
      SetPixel(&image, x, y, rgb);
      firstX = std::min(firstX, x);
      lastX = std::max(lastX, x);
      firstY = std::min(firstY, y);
      // Rows are visited in ascending order, so the latest one is the maximum.
      lastY = y;
    }
  }
  *box = DiffBox();
  // firstX keeps its start value if no pixel differed, and the box then stays all zero.
  if (firstX != UINT32_MAX) {
    *box = {firstX, firstY, lastX - firstX + 1, lastY - firstY + 1};
  }
  DrawBoxAround(&image, *box);
  return image;
}

bool EncodePng(const RgbImage &image, std::string *png, std::string *error) {
  return CompareLibraries().encodePng(image.pixels.data(), image.pixels.size(), image.width,
                                      image.height, png, error);
}

}  // namespace framesig::host
