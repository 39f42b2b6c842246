// Where the bytes of a mapped video frame lie, and what the library is told
// about them: from the buffer's planes, strides and crop to a
// VideoCRCFrameInfo, the layout flag and whether a tight copy is needed.
#ifndef FRAMESIG_GST_FRAME_LAYOUT_H
#define FRAMESIG_GST_FRAME_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <gst/video/video.h>

#include "framesig.h"

namespace framesig::gst {

// A format the element signs. A 10-bit format stores a sample in two
// little-endian bytes and is signed as an 8-bit frame of twice the width.
struct FormatRule {
  GstVideoFormat format;
  bool twoPlanes;  // luma, then interleaved chroma (the library's semi-planar layout)
  uint32_t bytesPerSample;
};

// The rule of format, or null for a format the element does not sign.
const FormatRule *FindFormat(GstVideoFormat format);

// The caps of every format in the table above, for the pad template.
constexpr const char kSupportedCaps[] =
    "video/x-raw, format = (string) { NV12, NV21, I420, YV12, P010_10LE, I420_10LE }, "
    "width = (int) [ 1, max ], height = (int) [ 1, max ], framerate = (fraction) [ 0, max ]";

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
// mappings, or the layout is not valid.
FrameLayout PlanLayout(const FormatRule &rule, uint32_t width, uint32_t height, const Crop &crop,
                       const PlaneView &luma, const PlaneView &chroma);

// Bytes of a two-plane frame's interleaved chroma row: a luma row rounded up
// to an even length.
size_t ChromaRowBytes(size_t lumaRowBytes);

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_FRAME_LAYOUT_H
