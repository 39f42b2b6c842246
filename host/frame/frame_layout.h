// A raw frame's layout as numbers, checked against the library's 32-bit
// limits and turned into what the library is told: its VideoCRCFrameInfo,
// the layout flag and the bytes the frame spans. Every front end gets the
// numbers its own way (option strings, a Python Layout and its buffer, a
// mapped GstVideoFrame) and hands them here.
#ifndef FRAMESIG_HOST_FRAME_LAYOUT_H
#define FRAMESIG_HOST_FRAME_LAYOUT_H

#include <stdint.h>

#include <string>

#include "frame/frame_format.h"
#include "framesig.h"

namespace framesig::host {

// The library adds one to widths, heights and strides in 32-bit arithmetic,
// and forms every offset into a frame in 32 bits.
constexpr uint64_t kMaxDimension = 0xFFFFFFFEu;
constexpr uint64_t kMaxFrameBytes = 0xFFFFFFFFu;

// Sizes and crop in pixels, the stride in bytes, the plane height in rows.
struct LayoutRequest {
  PixelFormat format = PixelFormat::kNv12;
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t stride = 0;
  uint64_t planeHeight = 0;
  uint64_t cropX = 0;
  uint64_t cropY = 0;
  uint64_t cropWidth = 0;
  uint64_t cropHeight = 0;
  // Rows of whole samples: the stride a multiple of StrideUnit. A frame
  // read from a file or a Python buffer is held to it; the element signs
  // the planes as GStreamer lays them out.
  bool wholeSampleRows = true;
  // Signed by the library's CRC kind, which takes only the formats it was
  // built for; the MD5 kind reads any format of the table.
  bool forLibrary = true;
};

// The packed layout of the whole picture: rows of exactly their samples, a
// luma plane as tall as the picture, no crop.
LayoutRequest PackedLayout(const FrameFormat &format, uint64_t width, uint64_t height);

// Bytes of one row of the picture; width at most kMaxDimension.
uint64_t RowBytes(const LayoutRequest &request);

// What is wrong with a request, in the order ResolveLayout looks.
enum class LayoutFault {
  kNone,
  kEmptyPicture,         // width or height 0
  kRowTooLong,           // a row is more bytes than the library can address
  kTooManyRows,          // the height is beyond the library's limits
  kStrideTooShort,       // less than a row
  kStrideTooLong,        // beyond the library's limits
  kStrideSplitsSamples,  // not a multiple of StrideUnit
  kPlaneTooShort,        // fewer rows than the picture
  kPlaneTooTall,         // beyond the library's limits
  kCropEmpty,            // a crop width or height of 0
  kCropOutside,          // not inside the picture
  kFrameTooLarge,        // the frame spans more than the library can address
  kFormatNotSigned,      // forLibrary, and a format the library does not take
  // CheckSignedCrop's:
  kCropNotAtOrigin,  // two planes: the library signs a crop only from 0,0
  kCropOddSize,      // three planes: the library signs a crop only of even bytes and rows
};

struct FrameLayout {
  VideoCRCFrameInfo info = {};  // widths, columns and the stride in bytes
  int32_t semiPlanar = 1;       // the check's layout flag: two planes (1) or three (0)
  uint64_t frameBytes = 0;      // from the first luma byte to the end of the chroma
};

// Checks the request and works out its layout. Every region the library
// samples lies inside frameBytes. Returns the first fault, or kNone with
// *layout filled in.
LayoutFault ResolveLayout(const LayoutRequest &request, FrameLayout *layout);

// Whether the library signs the request's crop, which ResolveLayout does not
// ask: a two-plane frame's crop only from the picture's corner (its
// interleaved chroma passes start at the plane's start), a three-plane
// frame's only of an even size in bytes and rows (its chroma passes halve
// the luma crop). The library refuses any other crop at every frame, so a
// front end that knows the crop before the frames refuses it up front.
// Returns kCropNotAtOrigin, kCropOddSize or kNone (always, unless
// forLibrary).
LayoutFault CheckSignedCrop(const LayoutRequest &request);

// The fault in one line, in words that name no option: "a stride of 15
// bytes does not fit a row of a 16 pixel wide nv12 frame (16 bytes)".
std::string DescribeLayoutFault(LayoutFault fault, const LayoutRequest &request);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_LAYOUT_H
