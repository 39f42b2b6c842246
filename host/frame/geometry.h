// The command's geometry options: their strings read as the numbers of a
// layout, which frame_layout.h checks and turns into the library's
// VideoCRCFrameInfo, the layout flag and the size of one frame in the input.
#ifndef FRAMESIG_HOST_GEOMETRY_H
#define FRAMESIG_HOST_GEOMETRY_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "frame/frame_layout.h"
#include "framesig.h"

namespace framesig::host {

// Geometry options of raw YUV input, kept as given; BuildGeometry reads them.
struct GeometryArgs {
  std::string size;
  std::string format;
  std::string stride;
  std::string planeHeight;
  std::string crop;
  bool Any() const {
    return !size.empty() || !format.empty() || !stride.empty() || !planeHeight.empty() ||
           !crop.empty();
  }
};

struct FrameGeometry {
  PixelFormat format = PixelFormat::kNv12;
  VideoCRCFrameInfo info = {};
  int32_t semiPlanar = 1;    // the check's layout flag: two planes (1) or three (0)
  uint32_t sampleBytes = 1;  // 2 for the 10-bit formats, whose info is in bytes
  size_t frameBytes = 0;     // bytes of one frame in the input
  LayoutRequest request;     // the numbers it was worked out from
};

// Checks the options and works out the geometry. Every region the library
// samples lies inside frameBytes; on any problem returns false with a
// one-line *error that names it. forLibrary: for the library's CRC kind,
// which takes only the formats it was built for (LayoutRequest).
bool BuildGeometry(const GeometryArgs &args, FrameGeometry *geometry, std::string *error,
                   bool forLibrary = true);

// What the geometry options ask of decoded pictures, whose layout the
// decoder gives: --format and --size, when given, must be what it decodes
// to; --crop is a window of the displayed picture; --stride and
// --plane-height describe raw buffers and are refused.
struct DecodedGeometry {
  bool formatGiven = false;
  PixelFormat format = PixelFormat::kNv12;
  uint64_t width = 0;  // 0: any size
  uint64_t height = 0;
  bool cropGiven = false;
  uint64_t crop[4] = {};  // X, Y, WIDTH, HEIGHT in pixels
  std::string cropText;
};

bool BuildDecodedGeometry(const GeometryArgs &args, DecodedGeometry *geometry, std::string *error);

// The library's layout of one decoded picture: the buffer as the decoder
// filled it (picture's crop the displayed window), with the options'
// window on top. On a picture that does not fit the options returns false
// with the reason.
bool FitDecodedPicture(const DecodedGeometry &geometry, const LayoutRequest &picture,
                       FrameLayout *layout, std::string *error);

// The numbers of a --size ("WIDTHxHEIGHT") or --crop ("X,Y,WIDTH,HEIGHT")
// text, as BuildGeometry reads them; false when the text is no such value.
bool ReadSizeOption(const std::string &text, uint64_t *width, uint64_t *height);
bool ReadCropOption(const std::string &text, uint64_t crop[4]);

// "nv12 176x144", with stride, plane height and crop when they are not the
// defaults.
std::string DescribeGeometry(const FrameGeometry &geometry);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_GEOMETRY_H
