// A frame copied into the packed layout the library reads: luma rows of
// exactly their length, then (two-plane frames) the interleaved chroma rows
// right after them. Three-plane frames are signed from their luma plane
// only, so only that plane is copied.
#ifndef FRAMESIG_GST_TIGHT_FRAME_H
#define FRAMESIG_GST_TIGHT_FRAME_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "frame_layout.h"

namespace framesig::gst {

class TightFrame {
 public:
  // Copies `rows` luma rows of rowBytes and, when twoPlanes, (rows + 1) / 2
  // chroma rows. The planes must hold them (PlanLayout checked that).
  // Returns the copy's first byte.
  const uint8_t *Copy(const PlaneView &luma, const PlaneView &chroma, bool twoPlanes,
                      size_t rowBytes, size_t rows);

 private:
  std::vector<uint8_t> bytes_;  // kept between frames: one allocation per stream
};

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_TIGHT_FRAME_H
