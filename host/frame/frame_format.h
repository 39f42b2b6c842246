// The raw YUV formats the tools sign and the arithmetic of their layout,
// shared by the command and the Python package so that both describe a
// frame to the library alike. The 10-bit formats keep each sample in two
// bytes; the library gets their widths and crop columns in bytes, so it
// signs such a frame exactly as an 8-bit frame of twice the width.
#ifndef FRAMESIG_HOST_FRAME_FORMAT_H
#define FRAMESIG_HOST_FRAME_FORMAT_H

#include <stdint.h>

#include <string>

#include "framesig.h"

namespace framesig::host {

// The library adds one to widths, heights and strides in 32-bit arithmetic,
// and forms every offset into a frame in 32 bits.
constexpr uint64_t kMaxDimension = 0xFFFFFFFEu;
constexpr uint64_t kMaxFrameBytes = 0xFFFFFFFFu;

enum class PixelFormat { kNv12, kNv21, kI420, kYv12, kP010, kI420p10 };

struct FrameFormat {
  const char *name;
  PixelFormat format;
  bool twoPlanes;
  uint32_t sampleBytes;  // 1 for the 8-bit formats, 2 for the 10-bit ones
};

// Every format, in the order they are documented.
inline constexpr FrameFormat kFrameFormats[] = {
    {"nv12", PixelFormat::kNv12, true, 1},  {"nv21", PixelFormat::kNv21, true, 1},
    {"i420", PixelFormat::kI420, false, 1}, {"yv12", PixelFormat::kYv12, false, 1},
    {"p010", PixelFormat::kP010, true, 2},  {"i420p10", PixelFormat::kI420p10, false, 2},
};

// The format of that name, or null.
const FrameFormat *FindFrameFormat(const std::string &name);
const FrameFormat &FrameFormatOf(PixelFormat format);

// The bytes a stride must be a multiple of, so that rows hold whole
// samples: two for a 16-bit format, four for p010, since its chroma rows,
// as long as its luma rows, hold whole pairs of samples; 8-bit strides may
// be anything.
uint64_t StrideUnit(const FrameFormat &format);

// Bytes of one frame. Two planes: the luma plane, then planeHeight / 2
// (rounded up) rows of interleaved chroma, each as long as a luma row
// rounded up to an even length. Three planes: the luma plane, then two
// chroma planes of half the stride, rounded up to whole samples, and half
// the plane height, rounded up.
uint64_t FrameBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight);

// The library's view of the frame: widths, columns and the stride in bytes.
// Sizes and crop (x, y, width, height) are in pixels, already checked
// against the limits above.
VideoCRCFrameInfo FrameInfo(const FrameFormat &format, uint64_t width, uint64_t height,
                            uint64_t stride, uint64_t planeHeight, const uint64_t *crop);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_FORMAT_H
