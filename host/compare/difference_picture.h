// Pictures of a pair of frames that differ: A and B as grey images of their
// luma (deep samples scaled to 8 bits for display) and a heat map of the
// differences of every plane, each at its luma pixel, with the bounding box
// of them all drawn around it. Encoded as PNG with libspng.
#ifndef FRAMESIG_HOST_COMPARE_DIFFERENCE_PICTURE_H
#define FRAMESIG_HOST_COMPARE_DIFFERENCE_PICTURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "compare/plane_difference.h"

namespace framesig::host {

// Eight-bit RGB, rows of 3 x width bytes.
struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The colours of the heat map: a pixel that differs is red, brighter as its
// largest difference (of any plane, against that plane's peak) grows, and
// never darker than kHeatFloor; the box is drawn in kBoxColour on the
// pixels just outside it, so that it covers no pixel that differs.
constexpr uint8_t kHeatFloor = 64;
constexpr uint8_t kBoxColour[3] = {0, 255, 0};

// The luma plane (planes[0]) of frame as a grey image.
RgbImage LumaPicture(const PlaneRegion &luma, const uint8_t *frame);

// The heat map of a against b, and the box around every differing pixel
// (in luma pixels) in *box.
RgbImage HeatPicture(const std::vector<PlaneRegion> &planes, const uint8_t *a, const uint8_t *b,
                     DiffBox *box);

// The image as PNG bytes in *png; false with libspng's *error.
bool EncodePng(const RgbImage &image, std::string *png, std::string *error);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_DIFFERENCE_PICTURE_H
