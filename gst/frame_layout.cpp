#include "frame_layout.h"

namespace framesig::gst {

namespace {

constexpr FormatRule kFormats[] = {
    {GST_VIDEO_FORMAT_NV12, true, 1},      {GST_VIDEO_FORMAT_NV21, true, 1},
    {GST_VIDEO_FORMAT_I420, false, 1},     {GST_VIDEO_FORMAT_YV12, false, 1},
    {GST_VIDEO_FORMAT_P010_10LE, true, 2}, {GST_VIDEO_FORMAT_I420_10LE, false, 2},
};

constexpr uint64_t kMaxLibraryValue = 0xFFFFFFFFu;

// Bytes a plane of `rows` rows of rowBytes each occupies from its first byte.
uint64_t PlaneExtent(uint64_t stride, uint64_t rows, uint64_t rowBytes) {
  return rows == 0 ? 0 : stride * (rows - 1) + rowBytes;
}

bool PlaneHolds(const PlaneView &plane, uint64_t rows, uint64_t rowBytes) {
  return plane.data != nullptr && plane.stride >= rowBytes &&
         PlaneExtent(plane.stride, rows, rowBytes) <= plane.available;
}

FrameLayout Invalid(const std::string &problem) {
  FrameLayout layout;
  layout.problem = problem;
  return layout;
}

std::string Describe(const Crop &crop) {
  return std::to_string(crop.width) + "x" + std::to_string(crop.height) + " at " +
         std::to_string(crop.x) + "," + std::to_string(crop.y);
}

// Whether the library finds the chroma plane where it lies: at a whole
// number of luma strides after the luma plane's start, below every luma row,
// in rows as long as the library steps, inside the luma plane's mapping.
bool ChromaInPlace(const PlaneView &luma, const PlaneView &chroma, uint64_t height,
                   uint64_t chromaRowBytes, uint64_t chromaRows, uint64_t *planeHeight) {
  const uintptr_t lumaStart = reinterpret_cast<uintptr_t>(luma.data);
  const uintptr_t chromaStart = reinterpret_cast<uintptr_t>(chroma.data);
  if (chromaStart <= lumaStart || luma.stride == 0) {
    return false;
  }
  const uint64_t offset = chromaStart - lumaStart;
  if (offset % luma.stride != 0 || chroma.stride != ChromaRowBytes(luma.stride)) {
    return false;
  }
  const uint64_t rows = offset / luma.stride;
  if (rows < height || rows > kMaxLibraryValue) {
    return false;
  }
  if (offset + PlaneExtent(chroma.stride, chromaRows, chromaRowBytes) > luma.available) {
    return false;
  }
  *planeHeight = rows;
  return true;
}

}  // namespace

const FormatRule *FindFormat(GstVideoFormat format) {
  for (const FormatRule &rule : kFormats) {
    if (rule.format == format) {
      return &rule;
    }
  }
  return nullptr;
}

size_t ChromaRowBytes(size_t lumaRowBytes) {
  return (lumaRowBytes + 1) & ~size_t{1};
}

FrameLayout PlanLayout(const FormatRule &rule, uint32_t width, uint32_t height, const Crop &crop,
                       const PlaneView &luma, const PlaneView &chroma) {
  if (crop.width == 0 || crop.height == 0 || uint64_t{crop.x} + crop.width > width ||
      uint64_t{crop.y} + crop.height > height) {
    return Invalid("crop " + Describe(crop) + " does not fit the " + std::to_string(width) + "x" +
                   std::to_string(height) + " picture");
  }
  const uint64_t rowBytes = uint64_t{width} * rule.bytesPerSample;
  if (rowBytes > kMaxLibraryValue || luma.stride > kMaxLibraryValue) {
    return Invalid("a row of " + std::to_string(rowBytes) +
                   " bytes is beyond the library's limits");
  }
  if (!PlaneHolds(luma, height, rowBytes)) {
    return Invalid("the luma plane (stride " + std::to_string(luma.stride) + ", " +
                   std::to_string(luma.available) + " bytes) does not hold " +
                   std::to_string(height) + " rows of " + std::to_string(rowBytes) + " bytes");
  }
  FrameLayout layout;
  layout.valid = true;
  layout.frame = luma.data;
  layout.semiPlanar = rule.twoPlanes ? 1 : 0;
  VideoCRCFrameInfo &info = layout.info;
  info.width = static_cast<uint32_t>(rowBytes);
  info.height = height;
  info.cropX = crop.x * rule.bytesPerSample;
  info.cropY = crop.y;
  info.cropWidth = crop.width * rule.bytesPerSample;
  info.cropHeight = crop.height;
  info.stride = static_cast<uint32_t>(luma.stride);
  info.planeHeight = height;
  if (!rule.twoPlanes) {
    // The three-plane CRC's chroma passes read the luma plane at half its
    // stride, so only rows of exactly their length sign as the packed frame.
    if (luma.stride != rowBytes) {
      layout.needsCopy = true;
      info.stride = static_cast<uint32_t>(rowBytes);
    }
    return layout;
  }
  const uint64_t chromaRowBytes = ChromaRowBytes(rowBytes);
  const uint64_t chromaRows = (uint64_t{height} + 1) / 2;
  if (!PlaneHolds(chroma, chromaRows, chromaRowBytes)) {
    return Invalid("the chroma plane (stride " + std::to_string(chroma.stride) + ", " +
                   std::to_string(chroma.available) + " bytes) does not hold " +
                   std::to_string(chromaRows) + " rows of " + std::to_string(chromaRowBytes) +
                   " bytes");
  }
  uint64_t planeHeight = 0;
  if (ChromaInPlace(luma, chroma, height, chromaRowBytes, chromaRows, &planeHeight)) {
    info.planeHeight = static_cast<uint32_t>(planeHeight);
    return layout;
  }
  // The tight copy: rows of exactly rowBytes, chroma right after the luma rows.
  layout.needsCopy = true;
  info.stride = static_cast<uint32_t>(rowBytes);
  return layout;
}

}  // namespace framesig::gst
