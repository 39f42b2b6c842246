#include "frame/frame_format.h"

namespace framesig::host {

namespace {

// Two-plane chroma rows alternate the two chroma components.
constexpr uint64_t kChromaComponents = 2;

}  // namespace

const FrameFormat *FindFrameFormat(const std::string &name) {
  for (const FrameFormat &format : kFrameFormats) {
    if (name == format.name) {
      return &format;
    }
  }
  return nullptr;
}

const FrameFormat &FrameFormatOf(PixelFormat format) {
  for (const FrameFormat &entry : kFrameFormats) {
    if (entry.format == format) {
      return entry;
    }
  }
  return kFrameFormats[0];
}

uint64_t StrideUnit(const FrameFormat &format) {
  if (format.sampleBytes == 1) {
    return 1;
  }
  return format.twoPlanes ? kChromaComponents * format.sampleBytes : format.sampleBytes;
}

uint64_t FrameBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight) {
  const uint64_t luma = stride * planeHeight;
  const uint64_t chromaRows = (planeHeight + 1) / 2;
  if (format.twoPlanes) {
    return luma + ((stride + 1) & ~uint64_t{1}) * chromaRows;
  }
  const uint64_t sample = format.sampleBytes;
  const uint64_t chromaStride = (stride + 2 * sample - 1) / (2 * sample) * sample;
  return luma + 2 * chromaStride * chromaRows;
}

VideoCRCFrameInfo FrameInfo(const FrameFormat &format, uint64_t width, uint64_t height,
                            uint64_t stride, uint64_t planeHeight, const uint64_t *crop) {
  const uint64_t bytes = format.sampleBytes;
  VideoCRCFrameInfo info = {};
  info.width = static_cast<uint32_t>(width * bytes);
  info.height = static_cast<uint32_t>(height);
  info.cropX = static_cast<uint32_t>(crop[0] * bytes);
  info.cropY = static_cast<uint32_t>(crop[1]);
  info.cropWidth = static_cast<uint32_t>(crop[2] * bytes);
  info.cropHeight = static_cast<uint32_t>(crop[3]);
  info.stride = static_cast<uint32_t>(stride);
  info.planeHeight = static_cast<uint32_t>(planeHeight);
  return info;
}

}  // namespace framesig::host
