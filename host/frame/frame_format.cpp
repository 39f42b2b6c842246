/*
 * Answers questions about formats by lookups in the kFrameFormats table and by byte arithmetic on
 * one entry of it. A name or enum value leads to an entry, whose sample size, plane layout and
 * chroma shifts then drive the size functions, which build up from one chroma row to a whole
 * frame. The size functions check no range, so the caller has to bound stride and height first or
 * the products can wrap.
 */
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
  // yv12 has an empty FFmpeg name, so without this test an empty name would find it under kFfmpeg.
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
  // A value with no table entry gets the first one, nv12, so the returned reference is bound to a
  // real entry.
  return kFrameFormats[0];
}

std::string JoinFormatNames(uint32_t sampleBytes, const std::string &separator,
                            const std::string &lastSeparator, FormatSet set) {
  std::string joined;
  const char *held = nullptr;  // the latest name, joined once the next one shows
  for (const FrameFormat &format : kFrameFormats) {
    if (format.sampleBytes != sampleBytes || (set == FormatSet::kLibrary && !format.librarySigns)) {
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

std::string LibraryFormatRefusal(const FrameFormat &format, const std::string &kindLabel) {
  if (format.librarySigns) {
    return std::string();
  }
  // The one-byte and two-byte names are joined separately, and only the second list closes with "
  // or ": nv12, nv21, i420, yv12, p010 or i420p10.
  return std::string(format.name) + " frames are signed by the MD5 kind only: the " + kindLabel +
         " kind takes " + JoinFormatNames(1, ", ", ", ", FormatSet::kLibrary) + ", " +
         JoinFormatNames(2, ", ", " or ", FormatSet::kLibrary);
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

uint64_t ChromaRows(const FrameFormat &format, uint64_t lumaRows) {
  return format.chromaShiftY == 0 ? lumaRows : ChromaRows(lumaRows);
}

uint64_t ChromaPlaneRowBytes(const FrameFormat &format, uint64_t lumaRowBytes) {
  const uint64_t sample = format.sampleBytes;
  const uint64_t step = sample << format.chromaShiftX;  // luma bytes under one chroma sample
  // For i420p10 sample is 2 and step 4, so a luma row of 10 bytes gives 13 / 4 = 3 samples, 6
  // bytes.
  return (lumaRowBytes + step - 1) / step * sample;
}

uint64_t ChromaBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight) {
  if (format.twoPlanes) {
    return ChromaRowBytes(stride) * ChromaRows(planeHeight);
  }
  return kChromaComponents * ChromaPlaneRowBytes(format, stride) * ChromaRows(format, planeHeight);
}

uint64_t FrameBytes(const FrameFormat &format, uint64_t stride, uint64_t planeHeight) {
  return stride * planeHeight + ChromaBytes(format, stride, planeHeight);
}

}  // namespace framesig::host
