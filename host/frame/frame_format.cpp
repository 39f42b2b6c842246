#include "frame/frame_format.h"

namespace framesig::host {

namespace {

// Two-plane chroma rows alternate the two chroma components.
constexpr uint64_t kChromaComponents = 2;

}  // namespace

const char *FormatName(const FrameFormat &format, FormatNaming naming) {
  switch (naming) {
    case FormatNaming::kFfmpeg:
      return format.pixFmt;
    case FormatNaming::kGstreamer:
      return format.gstFormat;
    case FormatNaming::kFramesig:
      break;
  }
  return format.name;
}

const FrameFormat *FindFrameFormat(const std::string &name, FormatNaming naming) {
  if (name.empty()) {
    return nullptr;
  }
  for (const FrameFormat &format : kFrameFormats) {
    if (name == FormatName(format, naming)) {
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

std::string JoinFormatNames(uint32_t sampleBytes, const std::string &separator,
                            const std::string &lastSeparator) {
  std::string joined;
  const char *held = nullptr;  // the latest name, joined once the next one shows
  for (const FrameFormat &format : kFrameFormats) {
    if (format.sampleBytes != sampleBytes) {
      continue;
    }
    if (held != nullptr) {
      joined += (joined.empty() ? "" : separator) + held;
    }
    held = format.name;
  }
  if (held == nullptr) {
    return joined;
  }
  return joined.empty() ? held : joined + lastSeparator + held;
}

uint64_t StrideUnit(const FrameFormat &format) {
  if (format.sampleBytes == 1) {
    return 1;
  }
  return format.twoPlanes ? kChromaComponents * format.sampleBytes : format.sampleBytes;
}

uint64_t ChromaRows(uint64_t lumaRows) {
  return (lumaRows + 1) / 2;
}

uint64_t ChromaRowBytes(uint64_t lumaRowBytes) {
  return (lumaRowBytes + 1) & ~uint64_t{1};
}

uint64_t ChromaBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight) {
  const uint64_t chromaRows = ChromaRows(planeHeight);
  if (format.twoPlanes) {
    return ChromaRowBytes(stride) * chromaRows;
  }
  const uint64_t sample = format.sampleBytes;
  const uint64_t chromaStride = (stride + 2 * sample - 1) / (2 * sample) * sample;
  return 2 * chromaStride * chromaRows;
}

uint64_t FrameBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight) {
  return stride * planeHeight + ChromaBytes(format, stride, planeHeight);
}

}  // namespace framesig::host
