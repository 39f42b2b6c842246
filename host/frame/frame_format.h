// The raw YUV formats the tools sign, with every name each one goes by:
// framesig's own (the command's --format, Python's Layout, the suite's
// manifest), FFmpeg's -pix_fmt and GStreamer's video/x-raw format. The
// 10- and 12-bit formats keep each sample in two bytes; the library gets
// their widths and crop columns in bytes, so it signs such a frame exactly as
// an 8-bit frame of twice the width. The library's CRC and MISR kinds take
// the 4:2:0 formats it was built for; the 4:2:2, 4:4:4 and 12-bit formats
// are signed by the host's MD5 kind only.
#ifndef FRAMESIG_HOST_FRAME_FORMAT_H
#define FRAMESIG_HOST_FRAME_FORMAT_H

#include <stdint.h>

#include <string>

namespace framesig::host {

enum class PixelFormat {
  kNv12,
  kNv21,
  kI420,
  kYv12,
  kP010,
  kI420p10,
  kYuv422p,
  kYuv444p,
  kYuv422p10,
  kYuv444p10,
  kYuv420p12,
};

struct FrameFormat {
  const char *name;       // framesig's
  const char *pixFmt;     // FFmpeg's, "" where FFmpeg has no such layout
  const char *gstFormat;  // GStreamer's
  PixelFormat format;
  bool twoPlanes;        // luma, then interleaved chroma (the library's semi-planar layout)
  uint32_t sampleBytes;  // 1 for the 8-bit formats, 2 (little-endian) for the deeper ones
  uint32_t bits;         // significant bits of a sample: 8, 10 or 12
  // Chroma subsampling as powers of two: 1, 1 for 4:2:0, 1, 0 for 4:2:2 and
  // 0, 0 for 4:4:4. Two-plane formats are 4:2:0.
  uint32_t chromaShiftX;
  uint32_t chromaShiftY;
  bool librarySigns;  // the library's CRC and MISR kinds take it
};

// Every format, in the order they are documented.
inline constexpr FrameFormat kFrameFormats[] = {
    {"nv12", "nv12", "NV12", PixelFormat::kNv12, true, 1, 8, 1, 1, true},
    {"nv21", "nv21", "NV21", PixelFormat::kNv21, true, 1, 8, 1, 1, true},
    {"i420", "yuv420p", "I420", PixelFormat::kI420, false, 1, 8, 1, 1, true},
    {"yv12", "", "YV12", PixelFormat::kYv12, false, 1, 8, 1, 1, true},
    {"p010", "p010le", "P010_10LE", PixelFormat::kP010, true, 2, 10, 1, 1, true},
    {"i420p10", "yuv420p10le", "I420_10LE", PixelFormat::kI420p10, false, 2, 10, 1, 1, true},
    {"i422", "yuv422p", "Y42B", PixelFormat::kYuv422p, false, 1, 8, 1, 0, false},
    {"i444", "yuv444p", "Y444", PixelFormat::kYuv444p, false, 1, 8, 0, 0, false},
    {"i422p10", "yuv422p10le", "I422_10LE", PixelFormat::kYuv422p10, false, 2, 10, 1, 0, false},
    {"i444p10", "yuv444p10le", "Y444_10LE", PixelFormat::kYuv444p10, false, 2, 10, 0, 0, false},
    {"i420p12", "yuv420p12le", "I420_12LE", PixelFormat::kYuv420p12, false, 2, 12, 1, 1, false},
};

// Whose name of a format.
enum class FormatNaming { kFramesig, kFfmpeg, kGstreamer };

// The format's name in that naming; "" where it has none.
const char *FormatName(const FrameFormat &format, FormatNaming naming);

// The format of that name, or null (also for "").
const FrameFormat *FindFrameFormat(const std::string &name,
                                   FormatNaming naming = FormatNaming::kFramesig);
const FrameFormat &FrameFormatOf(PixelFormat format);

// Which formats a list of names holds.
enum class FormatSet { kAll, kLibrary };

// framesig's names of the formats of sampleBytes in the set, in table order,
// for a message: separator between them, lastSeparator before the last one
// (", " and " or ": "nv12, nv21, i420 or yv12").
std::string JoinFormatNames(uint32_t sampleBytes, const std::string &separator,
                            const std::string &lastSeparator, FormatSet set = FormatSet::kAll);

// The refusal of a format the library's kinds do not take, naming the kind
// (its label: "CRC") and the formats it does take; empty for one it takes.
std::string LibraryFormatRefusal(const FrameFormat &format, const std::string &kindLabel);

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

// Rows of a chroma plane of the format under lumaRows rows of luma.
uint64_t ChromaRows(const FrameFormat &format, uint64_t lumaRows);

// Bytes of a row of a three-plane format's chroma plane under a luma row of
// lumaRowBytes: the samples it subsamples to, rounded up to whole samples.
uint64_t ChromaPlaneRowBytes(const FrameFormat &format, uint64_t lumaRowBytes);

// Bytes of one frame: the luma plane, stride x planeHeight, then its chroma.
// Two planes: planeHeight / 2 (rounded up) rows of interleaved chroma, each
// as long as a luma row rounded up to an even length. Three planes: two
// chroma planes of the stride subsampled as the format is (half of it for
// 4:2:0 and 4:2:2), rounded up to whole samples, and the plane height
// subsampled (half of it for 4:2:0), rounded up. For a stride and a plane height of at most
// kMaxDimension (frame_layout.h) each part fits 64 bits; their sum need not.
uint64_t ChromaBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight);
uint64_t FrameBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_FORMAT_H
