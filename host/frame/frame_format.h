// The raw YUV formats the tools sign, with every name each one goes by:
// framesig's own (the command's --format, Python's Layout, the suite's
// manifest), FFmpeg's -pix_fmt and GStreamer's video/x-raw format. The
// 10-bit formats keep each sample in two bytes; the library gets their widths
// and crop columns in bytes, so it signs such a frame exactly as an 8-bit
// frame of twice the width.
#ifndef FRAMESIG_HOST_FRAME_FORMAT_H
#define FRAMESIG_HOST_FRAME_FORMAT_H

#include <stdint.h>

#include <string>

namespace framesig::host {

enum class PixelFormat { kNv12, kNv21, kI420, kYv12, kP010, kI420p10 };

struct FrameFormat {
  const char *name;       // framesig's
  const char *pixFmt;     // FFmpeg's, "" where FFmpeg has no such layout
  const char *gstFormat;  // GStreamer's
  PixelFormat format;
  bool twoPlanes;        // luma, then interleaved chroma (the library's semi-planar layout)
  uint32_t sampleBytes;  // 1 for the 8-bit formats, 2 (little-endian) for the 10-bit ones
};

// Every format, in the order they are documented.
inline constexpr FrameFormat kFrameFormats[] = {
    {"nv12", "nv12", "NV12", PixelFormat::kNv12, true, 1},
    {"nv21", "nv21", "NV21", PixelFormat::kNv21, true, 1},
    {"i420", "yuv420p", "I420", PixelFormat::kI420, false, 1},
    {"yv12", "", "YV12", PixelFormat::kYv12, false, 1},
    {"p010", "p010le", "P010_10LE", PixelFormat::kP010, true, 2},
    {"i420p10", "yuv420p10le", "I420_10LE", PixelFormat::kI420p10, false, 2},
};

// Whose name of a format.
enum class FormatNaming { kFramesig, kFfmpeg, kGstreamer };

// The format's name in that naming; "" where it has none.
const char *FormatName(const FrameFormat &format, FormatNaming naming);

// The format of that name, or null (also for "").
const FrameFormat *FindFrameFormat(const std::string &name,
                                   FormatNaming naming = FormatNaming::kFramesig);
const FrameFormat &FrameFormatOf(PixelFormat format);

// framesig's names of the formats of sampleBytes, in table order, for a
// message: separator between them, lastSeparator before the last one
// (", " and " or ": "nv12, nv21, i420 or yv12").
std::string JoinFormatNames(uint32_t sampleBytes, const std::string &separator,
                            const std::string &lastSeparator);

// The bytes a stride must be a multiple of, so that rows hold whole
// samples: two for a 16-bit format, four for p010, since its chroma rows,
// as long as its luma rows, hold whole pairs of samples; 8-bit strides may
// be anything.
uint64_t StrideUnit(const FrameFormat &format);

// Rows of chroma under lumaRows rows of luma: half as many, rounded up.
uint64_t ChromaRows(uint64_t lumaRows);

// Bytes of a two-plane frame's interleaved chroma row under a luma row of
// lumaRowBytes: as many, rounded up to an even length.
uint64_t ChromaRowBytes(uint64_t lumaRowBytes);

// Bytes of one frame: the luma plane, stride x planeHeight, then its chroma.
// Two planes: planeHeight / 2 (rounded up) rows of interleaved chroma, each
// as long as a luma row rounded up to an even length. Three planes: two
// chroma planes of half the stride, rounded up to whole samples, and half
// the plane height, rounded up. For a stride and a plane height of at most
// kMaxDimension (frame_layout.h) each part fits 64 bits; their sum need not.
uint64_t ChromaBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight);
uint64_t FrameBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_FORMAT_H
