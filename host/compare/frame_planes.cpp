/*
 * Turns a frame format and its allocated luma size into a list of plane positions. Luma comes
 * first and chroma follows, either as one interleaved plane or as two separate ones. Visible sizes
 * set how much is compared, while stride and allocated rows set where each plane starts.
 */
#include "compare/frame_planes.h"

namespace framesig::host {

namespace {

constexpr uint32_t kSampleBits = 16;
// Two-plane chroma is 4:2:0: half the luma's columns and rows.
constexpr uint32_t kShift = 1;

// Two-plane formats of two-byte samples keep their value in the high bits.
bool HighBitAligned(const FrameFormat &format) {
  return format.twoPlanes && format.sampleBytes == 2;
}

}  // namespace

uint32_t SamplePeak(const FrameFormat &format) {
  const uint32_t peak = (1u << format.bits) - 1;
  // A 12-bit value in the high bits peaks at 4095 << 4 = 65520.
  return HighBitAligned(format) ? peak << (kSampleBits - format.bits) : peak;
}

std::vector<PlaneRegion> FramePlanes(const FrameFormat &format, uint32_t width, uint32_t height,
                                     uint64_t stride, uint64_t planeHeight) {
  const uint32_t sample = format.sampleBytes;
  const uint32_t peak = SamplePeak(format);
  const uint32_t chromaHeight = static_cast<uint32_t>(ChromaRows(height));
  std::vector<PlaneRegion> planes;
  planes.push_back({"y", 0, stride, width, height, sample, peak, 0, 0, false});
  // Counts the allocated rows, not the visible ones: 1080 visible rows in a plane of 1088 at
  // stride 1920 put chroma at 2088960.
  const uint64_t chromaStart = stride * planeHeight;
  if (format.twoPlanes) {
    // Dividing these bytes by the sample size gives a width that counts both samples of each pair.
    const uint64_t rowBytes = ChromaRowBytes(uint64_t{width} * sample);
    planes.push_back({"uv", chromaStart, ChromaRowBytes(stride),
                      static_cast<uint32_t>(rowBytes / sample), chromaHeight, sample, peak, kShift,
                      kShift, true});
    return planes;
  }
  const uint64_t chromaStride = ChromaPlaneRowBytes(format, stride);
  const uint32_t sx = format.chromaShiftX, sy = format.chromaShiftY;
  const uint32_t chromaWidth =
      static_cast<uint32_t>(ChromaPlaneRowBytes(format, uint64_t{width} * sample) / sample);
  const uint32_t planeRows = static_cast<uint32_t>(ChromaRows(format, height));
  // The first chroma plane also spans its allocated rows, so planeHeight is used here and height
  // only for planeRows.
  const uint64_t secondStart = chromaStart + chromaStride * ChromaRows(format, planeHeight);
  // YV12 stores V before U; only the names swap, the positions stay the same.
  const bool vFirst = format.format == PixelFormat::kYv12;
  planes.push_back({vFirst ? "v" : "u", chromaStart, chromaStride, chromaWidth, planeRows, sample,
                    peak, sx, sy, false});
  planes.push_back({vFirst ? "u" : "v", secondStart, chromaStride, chromaWidth, planeRows, sample,
                    peak, sx, sy, false});
  return planes;
}

}  // namespace framesig::host
