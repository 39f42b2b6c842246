#include "frame_layout.h"

namespace framesig::gst {

namespace {

constexpr const char kCapsBeforeFormats[] = "video/x-raw, format = (string) { ";
constexpr const char kCapsAfterFormats[] =
    " }, width = (int) [ 1, max ], height = (int) [ 1, max ], framerate = (fraction) [ 0, max ]";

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

// The fault in the element's words: the crop meta and the row as the caps
// give them; the host's words for the rest.
std::string Problem(host::LayoutFault fault, const host::LayoutRequest &request, const Crop &crop) {
  switch (fault) {
    case host::LayoutFault::kCropEmpty:
    case host::LayoutFault::kCropOutside:
      return "crop " + Describe(crop) + " does not fit the " + std::to_string(request.width) + "x" +
             std::to_string(request.height) + " picture";
    case host::LayoutFault::kRowTooLong:
    case host::LayoutFault::kStrideTooLong:
      return "a row of " + std::to_string(host::RowBytes(request)) +
             " bytes is beyond the library's limits";
    default:
      return host::DescribeLayoutFault(fault, request);
  }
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
  if (offset % luma.stride != 0 || chroma.stride != host::ChromaRowBytes(luma.stride)) {
    return false;
  }
  const uint64_t rows = offset / luma.stride;
  if (rows < height || rows > host::kMaxDimension) {
    return false;
  }
  if (offset + PlaneExtent(chroma.stride, chromaRows, chromaRowBytes) > luma.available) {
    return false;
  }
  *planeHeight = rows;
  return true;
}

}  // namespace

const host::FrameFormat *FindFormat(GstVideoFormat format) {
  const char *name = gst_video_format_to_string(format);
  return name != nullptr ? host::FindFrameFormat(name, host::FormatNaming::kGstreamer) : nullptr;
}

std::string SupportedCaps() {
  std::string formats;
  for (const host::FrameFormat &format : host::kFrameFormats) {
    if (!format.librarySigns) {
      continue;  // the element signs with the library's kinds
    }
    formats += (formats.empty() ? "" : ", ") + std::string(format.gstFormat);
  }
  return kCapsBeforeFormats + formats + kCapsAfterFormats;
}

FrameLayout PlanLayout(const host::FrameFormat &format, uint32_t width, uint32_t height,
                       const Crop &crop, const PlaneView &luma, const PlaneView &chroma) {
  // First the picture as the caps and the crop describe it, packed as a
  // tight copy holds it.
  host::LayoutRequest request = host::PackedLayout(format, width, height);
  request.cropX = crop.x;
  request.cropY = crop.y;
  request.cropWidth = crop.width;
  request.cropHeight = crop.height;
  request.wholeSampleRows = false;
  host::FrameLayout packed;
  host::LayoutFault fault = host::ResolveLayout(request, &packed);
  if (fault == host::LayoutFault::kNone) {
    fault = host::CheckSignedCrop(request);
  }
  if (fault != host::LayoutFault::kNone) {
    return Invalid(Problem(fault, request, crop));
  }
  const uint64_t rowBytes = request.stride;
  if (!PlaneHolds(luma, height, rowBytes)) {
    return Invalid("the luma plane (stride " + std::to_string(luma.stride) + ", " +
                   std::to_string(luma.available) + " bytes) does not hold " +
                   std::to_string(height) + " rows of " + std::to_string(rowBytes) + " bytes");
  }
  FrameLayout layout;
  layout.valid = true;
  layout.frame = luma.data;
  layout.semiPlanar = packed.semiPlanar;
  layout.info = packed.info;
  if (!format.twoPlanes) {
    // The three-plane CRC's chroma passes read the luma plane at half its
    // stride, so only rows of exactly their length sign as the packed frame.
    layout.needsCopy = luma.stride != rowBytes;
    return layout;
  }
  const uint64_t chromaRowBytes = host::ChromaRowBytes(rowBytes);
  const uint64_t chromaRows = host::ChromaRows(height);
  if (!PlaneHolds(chroma, chromaRows, chromaRowBytes)) {
    return Invalid("the chroma plane (stride " + std::to_string(chroma.stride) + ", " +
                   std::to_string(chroma.available) + " bytes) does not hold " +
                   std::to_string(chromaRows) + " rows of " + std::to_string(chromaRowBytes) +
                   " bytes");
  }
  uint64_t planeHeight = 0;
  if (!ChromaInPlace(luma, chroma, height, chromaRowBytes, chromaRows, &planeHeight)) {
    // The tight copy: rows of exactly rowBytes, chroma right after the luma rows.
    layout.needsCopy = true;
    return layout;
  }
  // Then the frame as the buffer holds it.
  request.stride = luma.stride;
  request.planeHeight = planeHeight;
  host::FrameLayout inPlace;
  fault = host::ResolveLayout(request, &inPlace);
  if (fault != host::LayoutFault::kNone) {
    return Invalid(Problem(fault, request, crop));
  }
  layout.info = inPlace.info;
  return layout;
}

}  // namespace framesig::gst
