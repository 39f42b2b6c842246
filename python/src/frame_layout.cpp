#include "frame_layout.h"

namespace framesig::python {

namespace {

// The luma rows of a 2-D buffer whose rows are the luma rows followed by
// half as many (rounded up) chroma rows; false when no count fits.
bool PlaneHeightFromRows(uint64_t rows, uint64_t *planeHeight) {
  const uint64_t candidate = rows * 2 / 3;
  if (candidate + host::ChromaRows(candidate) != rows) {
    return false;
  }
  *planeHeight = candidate;
  return true;
}

std::string Number(uint64_t value) {
  return std::to_string(value);
}

// The request with what it leaves open taken from a 2-D buffer's shape, else
// from the packed layout; false with *error when the shape gives no plane
// height.
bool CompleteRequest(const LayoutRequest &request, const host::FrameFormat &format,
                     const BufferShape *shape, host::LayoutRequest *numbers, std::string *error) {
  *numbers = host::PackedLayout(format, request.width, request.height);
  const bool twoDimensional = shape != nullptr && shape->twoDimensional;
  if (request.stride) {
    numbers->stride = *request.stride;
  } else if (twoDimensional) {
    numbers->stride = shape->rowStride;
  }
  if (request.planeHeight) {
    numbers->planeHeight = *request.planeHeight;
  } else if (twoDimensional && !PlaneHeightFromRows(shape->rows, &numbers->planeHeight)) {
    *error = "a 2-D frame of " + Number(shape->rows) + " rows is not a luma plane and half as " +
             "many chroma rows: give the plane height";
    return false;
  }
  if (request.crop) {
    const auto &[x, y, w, h] = *request.crop;
    numbers->cropX = x;
    numbers->cropY = y;
    numbers->cropWidth = w;
    numbers->cropHeight = h;
  }
  return true;
}

}  // namespace

bool ResolveLayout(const LayoutRequest &request, const BufferShape *shape, FrameLayout *layout,
                   std::string *error, host::LayoutRequest *completed) {
  const host::FrameFormat *format = host::FindFrameFormat(request.format);
  if (format == nullptr) {
    *error = "unknown format '" + request.format + "'";
    return false;
  }
  host::LayoutRequest numbers;
  if (!CompleteRequest(request, *format, shape, &numbers, error)) {
    return false;
  }
  numbers.forLibrary = request.forLibrary;
  const host::LayoutFault fault = host::ResolveLayout(numbers, layout);
  if (fault != host::LayoutFault::kNone) {
    *error = host::DescribeLayoutFault(fault, numbers);
    return false;
  }
  if (completed != nullptr) {
    *completed = numbers;
  }
  if (shape != nullptr && shape->bytes < layout->frameBytes) {
    *error = "the frame holds " + Number(shape->bytes) + " bytes; a " + format->name +
             " frame of " + Number(request.width) + "x" + Number(request.height) + ", stride " +
             Number(numbers.stride) + " and plane height " + Number(numbers.planeHeight) +
             " needs " + Number(layout->frameBytes);
    return false;
  }
  return true;
}

bool CheckLayoutRequest(const LayoutRequest &request, std::string *error) {
  const host::FrameFormat *format = host::FindFrameFormat(request.format);
  LayoutRequest narrowest = request;
  narrowest.forLibrary = false;
  if (format != nullptr && !narrowest.stride) {
    // Any stride a buffer may bring: the narrowest one of whole samples.
    const uint64_t unit = host::StrideUnit(*format);
    narrowest.stride = (request.width * format->sampleBytes + unit - 1) / unit * unit;
  }
  FrameLayout layout;
  return ResolveLayout(narrowest, nullptr, &layout, error);
}

}  // namespace framesig::python
