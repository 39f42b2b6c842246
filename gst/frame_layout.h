// Where the bytes of a mapped video frame lie, and what the library is told
// about them: from the buffer's planes, strides and crop to a
// VideoCRCFrameInfo, the layout flag and whether a tight copy is needed.
#ifndef FRAMESIG_GST_FRAME_LAYOUT_H
#define FRAMESIG_GST_FRAME_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <gst/video/video.h>

#include "frame/frame_layout.h"
#include "framesig.h"

namespace framesig::gst {

// The format of a mapped frame, or null for a format the element does not
// sign (frame/frame_format.h holds every format, with GStreamer's names).
const host::FrameFormat *FindFormat(GstVideoFormat format);

// The caps of every format, for the pad template.
std::string SupportedCaps();

// One plane as mapped: its first byte, its stride and how many bytes of the
// mapping follow its first byte.
struct PlaneView {
  const uint8_t *data = nullptr;
  size_t stride = 0;
  size_t available = 0;
};

// The signed region of the picture, in pixels and rows.
struct Crop {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct FrameLayout {
  bool valid = false;
  std::string problem;  // why the frame cannot be signed safely, when !valid
  VideoCRCFrameInfo info = {};
  int32_t semiPlanar = 0;
  const uint8_t *frame = nullptr;  // what the library reads, unless needsCopy
  // The bytes do not lie as the library reads a packed frame: the chroma
  // plane of a two-plane frame is not where the library looks, or the rows
  // of a three-plane frame are padded.
  bool needsCopy = false;
};

// The picture is width x height pixels; luma and chroma are its first two
// planes (chroma is not read for three-plane formats, whose CRC covers luma
// bytes only). Every byte the library can read lies inside the planes'
// mappings and within the library's limits, or the layout is not valid.
FrameLayout PlanLayout(const host::FrameFormat &format, uint32_t width, uint32_t height,
                       const Crop &crop, const PlaneView &luma, const PlaneView &chroma);

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_FRAME_LAYOUT_H
