// Where a frame's signed bytes lie plane by plane: the rows of the crop in
// each plane of a layout, as FFmpeg's rawvideo output holds them one after
// another (planes packed, no padding).
#ifndef FRAMESIG_HOST_SIGNED_PLANES_H
#define FRAMESIG_HOST_SIGNED_PLANES_H

#include <stdint.h>

#include "frame/frame_layout.h"

namespace framesig::host {

// One plane's cropped rows: rowBytes bytes at first, first + stride, ...
struct PlaneRows {
  uint64_t first = 0;  // offset of the crop's first byte in the frame
  uint64_t stride = 0;
  uint64_t rowBytes = 0;
  uint64_t rows = 0;
};

constexpr int kMaxPlanes = 3;

struct SignedPlanes {
  int count = 0;  // 2 for the two-plane formats, 3 for the others
  PlaneRows planes[kMaxPlanes];
  uint64_t packedBytes = 0;  // the sum of every plane's rowBytes x rows
};

// The planes of a request that ResolveLayout took. Chroma follows the crop
// at the format's subsampling: its first sample is the one under the crop's
// first luma sample, and it holds every chroma sample under the crop's
// luma, so that a crop of a whole picture gives the whole picture.
SignedPlanes CroppedPlanes(const LayoutRequest &request);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_SIGNED_PLANES_H
