#include "frame_layout.h"

namespace framesig_python {

namespace {

// The library adds one to widths, heights and strides in 32-bit arithmetic
// and forms every offset into a frame in 32 bits.
constexpr uint64_t kMaxDimension = 0xFFFFFFFEu;
constexpr uint64_t kMaxFrameBytes = 0xFFFFFFFFu;
// U and V: a two-plane chroma sample is a pair.
constexpr uint64_t kChromaComponents = 2;

uint64_t RoundUpEven(uint64_t value) {
  return (value + 1) & ~uint64_t{1};
}
uint64_t HalfRoundedUp(uint64_t value) {
  return (value + 1) / 2;
}

// Rows hold whole samples: a 16-bit stride is a multiple of two bytes, and a
// p010 stride one of four, since its chroma rows, as long as its luma rows,
// hold whole pairs of samples. 8-bit strides may be anything.
uint64_t StrideUnit(const PixelFormat &format) {
  if (format.sampleBytes == 1) {
    return 1;
  }
  return format.twoPlanes ? kChromaComponents * format.sampleBytes : format.sampleBytes;
}

// Bytes of one frame. Two planes: the luma plane, then planeHeight / 2
// (rounded up) rows of interleaved chroma, each as long as a luma row
// rounded up to an even length. Three planes: the luma plane, then two
// chroma planes of half the stride, rounded up to whole samples, and half
// the plane height, rounded up.
uint64_t FrameBytes(const PixelFormat &format, uint64_t stride, uint64_t planeHeight) {
  const uint64_t luma = stride * planeHeight;
  const uint64_t chromaRows = HalfRoundedUp(planeHeight);
  if (format.twoPlanes) {
    return luma + RoundUpEven(stride) * chromaRows;
  }
  const uint64_t sample = format.sampleBytes;
  const uint64_t chromaStride = (stride + 2 * sample - 1) / (2 * sample) * sample;
  return luma + 2 * chromaStride * chromaRows;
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
  const uint64_t rowBytes = request.width * format.sampleBytes;
  if (request.stride) {
    *stride = *request.stride;
  } else if (shape != nullptr && shape->twoDimensional) {
    *stride = shape->rowStride;
  } else {
    *stride = rowBytes;  // packed
  }
  if (*stride < rowBytes || *stride > kMaxDimension) {
    *error = "a stride of " + Number(*stride) + " bytes does not fit a row of a " +
             Number(request.width) + " pixel wide " + format.name + " frame (" + Number(rowBytes) +
             " bytes)";
    return false;
  }
  const uint64_t unit = StrideUnit(format);
  if (*stride % unit != 0) {
    *error = std::string(format.name) + " needs a stride that is a multiple of " + Number(unit) +
             " bytes, not " + Number(*stride) +
             (format.twoPlanes ? " (an odd width needs a padded stride)" : "");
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
  const uint64_t frameBytes = FrameBytes(*format, stride, planeHeight);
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

bool CheckLayoutRequest(const LayoutRequest &request, std::string *error) {
  const PixelFormat *format = FindPixelFormat(request.format);
  LayoutRequest narrowest = request;
  if (format != nullptr && !narrowest.stride) {
    // Any stride a buffer may bring: the narrowest one of whole samples.
    const uint64_t unit = StrideUnit(*format);
    narrowest.stride = (request.width * format->sampleBytes + unit - 1) / unit * unit;
  }
  FrameLayout layout;
  return ResolveLayout(narrowest, nullptr, &layout, error);
}

}  // namespace framesig_python
