#include "frame_layout.h"

namespace framesig_python {

namespace {

// The library adds one to widths, heights and strides in 32-bit arithmetic
// and forms every offset into a frame in 32 bits.
constexpr uint64_t kMaxDimension = 0xFFFFFFFEu;
constexpr uint64_t kMaxFrameBytes = 0xFFFFFFFFu;

uint64_t RoundUpEven(uint64_t value) {
  return (value + 1) & ~uint64_t{1};
}
uint64_t HalfRoundedUp(uint64_t value) {
  return (value + 1) / 2;
}

// Bytes of one frame. Two planes: the luma plane, then planeHeight / 2
// (rounded up) rows of interleaved chroma, each as long as a luma row
// rounded up to an even length. Three planes: the luma plane, then two
// chroma planes of half the stride and half the plane height, rounded up.
uint64_t FrameBytes(bool twoPlanes, uint64_t stride, uint64_t planeHeight) {
  const uint64_t luma = stride * planeHeight;
  const uint64_t chromaRows = HalfRoundedUp(planeHeight);
  if (twoPlanes) {
    return luma + RoundUpEven(stride) * chromaRows;
  }
  return luma + 2 * HalfRoundedUp(stride) * chromaRows;
}

// The smallest stride whose rows hold a luma row and a chroma row, and the
// packed layout's stride. A 16-bit chroma row of an odd width holds one
// sample pair more than the luma row, which the library's rounding of
// chroma rows to an even number of bytes does not give.
uint64_t MinimumStride(const PixelFormat &format, uint64_t width) {
  return format.sampleBytes == 1 ? width : format.sampleBytes * RoundUpEven(width);
}

// The luma rows of a 2-D buffer whose rows are the luma rows followed by
// half as many (rounded up) chroma rows; false when no count fits.
bool PlaneHeightFromRows(uint64_t rows, uint64_t *planeHeight) {
  const uint64_t candidate = rows * 2 / 3;
  if (candidate + HalfRoundedUp(candidate) != rows) {
    return false;
  }
  *planeHeight = candidate;
  return true;
}

std::string Number(uint64_t value) {
  return std::to_string(value);
}

bool CheckSize(const LayoutRequest &request, const PixelFormat &format, std::string *error) {
  if (request.width == 0 || request.height == 0) {
    *error = "width and height must be at least 1, not " + Number(request.width) + "x" +
             Number(request.height);
    return false;
  }
  if (request.width * format.sampleBytes > kMaxDimension || request.height > kMaxDimension) {
    *error = "a " + Number(request.width) + "x" + Number(request.height) + " " + format.name +
             " frame is larger than the library can address";
    return false;
  }
  return true;
}

bool ResolveStride(const LayoutRequest &request, const PixelFormat &format,
                   const BufferShape *shape, uint64_t *stride, std::string *error) {
  if (request.stride) {
    *stride = *request.stride;
  } else if (shape != nullptr && shape->twoDimensional) {
    *stride = shape->rowStride;
  } else {
    *stride = MinimumStride(format, request.width);
  }
  const uint64_t minimum = MinimumStride(format, request.width);
  if (*stride < minimum || *stride > kMaxDimension) {
    *error = "a stride of " + Number(*stride) + " bytes does not fit a row of a " +
             Number(request.width) + " pixel wide " + format.name + " frame (at least " +
             Number(minimum) + " bytes)";
    return false;
  }
  if (*stride % format.sampleBytes != 0) {
    *error = "a stride of " + Number(*stride) + " bytes is not a whole number of " +
             Number(format.sampleBytes) + "-byte " + format.name + " samples";
    return false;
  }
  return true;
}

bool ResolvePlaneHeight(const LayoutRequest &request, const PixelFormat &format,
                        const BufferShape *shape, uint64_t *planeHeight, std::string *error) {
  if (request.planeHeight) {
    *planeHeight = *request.planeHeight;
  } else if (shape != nullptr && shape->twoDimensional) {
    if (!PlaneHeightFromRows(shape->rows, planeHeight)) {
      *error = "a 2-D frame of " + Number(shape->rows) + " rows is not a luma plane and half as " +
               "many chroma rows: give the plane height";
      return false;
    }
  } else {
    *planeHeight = request.height;
  }
  if (*planeHeight < request.height || *planeHeight > kMaxDimension) {
    *error = "a plane height of " + Number(*planeHeight) + " rows does not hold the " +
             Number(request.height) + " rows of the " + format.name + " picture";
    return false;
  }
  return true;
}

bool ResolveCrop(const LayoutRequest &request, std::array<uint64_t, 4> *crop, std::string *error) {
  *crop = request.crop.value_or(std::array<uint64_t, 4>{0, 0, request.width, request.height});
  const auto &[x, y, w, h] = *crop;
  if (w == 0 || h == 0 || x > request.width || y > request.height || w > request.width - x ||
      h > request.height - y) {
    *error = "the crop (" + Number(x) + ", " + Number(y) + ", " + Number(w) + ", " + Number(h) +
             ") is not a region of at least one pixel inside the " + Number(request.width) + "x" +
             Number(request.height) + " picture";
    return false;
  }
  return true;
}

}  // namespace

const std::vector<PixelFormat> &PixelFormats() {
  static const std::vector<PixelFormat> formats = {
      {"nv12", true, 1},  {"nv21", true, 1}, {"i420", false, 1},
      {"yv12", false, 1}, {"p010", true, 2}, {"i420p10", false, 2},
  };
  return formats;
}

const PixelFormat *FindPixelFormat(const std::string &name) {
  for (const PixelFormat &format : PixelFormats()) {
    if (name == format.name) {
      return &format;
    }
  }
  return nullptr;
}

bool ResolveLayout(const LayoutRequest &request, const BufferShape *shape, FrameLayout *layout,
                   std::string *error) {
  const PixelFormat *format = FindPixelFormat(request.format);
  if (format == nullptr) {
    *error = "unknown format '" + request.format + "'";
    return false;
  }
  uint64_t stride = 0;
  uint64_t planeHeight = 0;
  std::array<uint64_t, 4> crop = {};
  if (!CheckSize(request, *format, error) ||
      !ResolveStride(request, *format, shape, &stride, error) ||
      !ResolvePlaneHeight(request, *format, shape, &planeHeight, error) ||
      !ResolveCrop(request, &crop, error)) {
    return false;
  }
  const uint64_t frameBytes = FrameBytes(format->twoPlanes, stride, planeHeight);
  if (frameBytes > kMaxFrameBytes) {
    *error = "a frame of stride " + Number(stride) + " and plane height " + Number(planeHeight) +
             " is " + Number(frameBytes) + " bytes, more than the 4 GiB the library can address";
    return false;
  }
  if (shape != nullptr && shape->bytes < frameBytes) {
    *error = "the frame holds " + Number(shape->bytes) + " bytes; a " + format->name +
             " frame of " + Number(request.width) + "x" + Number(request.height) + ", stride " +
             Number(stride) + " and plane height " + Number(planeHeight) + " needs " +
             Number(frameBytes);
    return false;
  }
  // The library takes widths, strides and columns in bytes.
  const uint32_t bytes = format->sampleBytes;
  VideoCRCFrameInfo &info = layout->info;
  info.width = static_cast<uint32_t>(request.width * bytes);
  info.height = static_cast<uint32_t>(request.height);
  info.cropX = static_cast<uint32_t>(crop[0] * bytes);
  info.cropY = static_cast<uint32_t>(crop[1]);
  info.cropWidth = static_cast<uint32_t>(crop[2] * bytes);
  info.cropHeight = static_cast<uint32_t>(crop[3]);
  info.stride = static_cast<uint32_t>(stride);
  info.planeHeight = static_cast<uint32_t>(planeHeight);
  layout->semiPlanar = format->twoPlanes ? 1 : 0;
  layout->frameBytes = frameBytes;
  return true;
}

}  // namespace framesig_python
