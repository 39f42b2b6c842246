#include "frame_layout.h"

namespace framesig::python {

namespace {

using host::kMaxDimension;
using host::kMaxFrameBytes;

uint64_t HalfRoundedUp(uint64_t value) {
  return (value + 1) / 2;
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

bool CheckSize(const LayoutRequest &request, const host::FrameFormat &format, std::string *error) {
  if (request.width == 0 || request.height == 0) {
    *error = "width and height must be at least 1, not " + Number(request.width) + "x" +
             Number(request.height);
    return false;
  }
  if (request.width * format.sampleBytes > host::kMaxDimension ||
      request.height > host::kMaxDimension) {
    *error = "a " + Number(request.width) + "x" + Number(request.height) + " " + format.name +
             " frame is larger than the library can address";
    return false;
  }
  return true;
}

bool ResolveStride(const LayoutRequest &request, const host::FrameFormat &format,
                   const BufferShape *shape, uint64_t *stride, std::string *error) {
  const uint64_t rowBytes = request.width * format.sampleBytes;
  if (request.stride) {
    *stride = *request.stride;
  } else if (shape != nullptr && shape->twoDimensional) {
    *stride = shape->rowStride;
  } else {
    *stride = rowBytes;  // packed
  }
  if (*stride < rowBytes || *stride > host::kMaxDimension) {
    *error = "a stride of " + Number(*stride) + " bytes does not fit a row of a " +
             Number(request.width) + " pixel wide " + format.name + " frame (" + Number(rowBytes) +
             " bytes)";
    return false;
  }
  const uint64_t unit = host::StrideUnit(format);
  if (*stride % unit != 0) {
    *error = std::string(format.name) + " needs a stride that is a multiple of " + Number(unit) +
             " bytes, not " + Number(*stride) +
             (format.twoPlanes ? " (an odd width needs a padded stride)" : "");
    return false;
  }
  return true;
}

bool ResolvePlaneHeight(const LayoutRequest &request, const host::FrameFormat &format,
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
  if (*planeHeight < request.height || *planeHeight > host::kMaxDimension) {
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

bool ResolveLayout(const LayoutRequest &request, const BufferShape *shape, FrameLayout *layout,
                   std::string *error) {
  const host::FrameFormat *format = host::FindFrameFormat(request.format);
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
  const uint64_t frameBytes = host::FrameBytes(*format, stride, planeHeight);
  if (frameBytes > host::kMaxFrameBytes) {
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
  layout->info =
      host::FrameInfo(*format, request.width, request.height, stride, planeHeight, crop.data());
  layout->semiPlanar = format->twoPlanes ? 1 : 0;
  layout->frameBytes = frameBytes;
  return true;
}

bool CheckLayoutRequest(const LayoutRequest &request, std::string *error) {
  const host::FrameFormat *format = host::FindFrameFormat(request.format);
  LayoutRequest narrowest = request;
  if (format != nullptr && !narrowest.stride) {
    // Any stride a buffer may bring: the narrowest one of whole samples.
    const uint64_t unit = host::StrideUnit(*format);
    narrowest.stride = (request.width * format->sampleBytes + unit - 1) / unit * unit;
  }
  FrameLayout layout;
  return ResolveLayout(narrowest, nullptr, &layout, error);
}

}  // namespace framesig::python
