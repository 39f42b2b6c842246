/*
 * Checks a LayoutRequest in a fixed order and turns one that passes into the 32-bit numbers the
 * library takes. ResolveLayout runs the checks so that later ones can rely on limits proved by
 * earlier ones, and it writes its result only after the last has passed. The library's own crop
 * rules are a separate question, asked through CheckSignedCrop. DescribeLayoutFault works its
 * numbers out again from the request, so it needs the same request that produced the fault.
 */
#include "frame/frame_layout.h"

namespace framesig::host {

namespace {

constexpr uint64_t kDecimalBase = 10;

std::string Number(uint64_t value) {
  return std::to_string(value);
}

// a + b in decimal, exactly, though the sum may not fit 64 bits.
std::string DecimalSum(uint64_t a, uint64_t b) {
  // Adding tens and units apart keeps each sum within 64 bits: 18446744073709551615 + 5 gives tens
  // 1844674407370955161 and units 10, which carry to 1844674407370955162 and 0.
  uint64_t tens = a / kDecimalBase + b / kDecimalBase;
  uint64_t units = a % kDecimalBase + b % kDecimalBase;
  tens += units / kDecimalBase;
  units %= kDecimalBase;
  // Zero tens are left out, so 3 + 4 reads 7 and not 07.
  return (tens == 0 ? std::string() : Number(tens)) + Number(units);
}

LayoutFault CheckPicture(const LayoutRequest &request, const FrameFormat &format) {
  if (request.width == 0 || request.height == 0) {
    return LayoutFault::kEmptyPicture;
  }
  // Dividing the limit, not multiplying the width, keeps a huge width from wrapping past the test.
  // The RowBytes call in CheckStride relies on this bound.
  if (request.width > kMaxDimension / format.sampleBytes) {
    return LayoutFault::kRowTooLong;
  }
  return request.height > kMaxDimension ? LayoutFault::kTooManyRows : LayoutFault::kNone;
}

LayoutFault CheckStride(const LayoutRequest &request, const FrameFormat &format) {
  if (request.stride < RowBytes(request)) {
    return LayoutFault::kStrideTooShort;
  }
  if (request.stride > kMaxDimension) {
    return LayoutFault::kStrideTooLong;
  }
  // A packed p010 picture of odd width stops here: 3 pixels take 6 bytes, which is not a multiple
  // of 4.
  if (request.wholeSampleRows && request.stride % StrideUnit(format) != 0) {
    return LayoutFault::kStrideSplitsSamples;
  }
  return LayoutFault::kNone;
}

LayoutFault CheckPlaneHeight(const LayoutRequest &request) {
  if (request.planeHeight < request.height) {
    return LayoutFault::kPlaneTooShort;
  }
  return request.planeHeight > kMaxDimension ? LayoutFault::kPlaneTooTall : LayoutFault::kNone;
}

// Written so that no sum can wrap, whatever the numbers.
LayoutFault CheckCrop(const LayoutRequest &request) {
  if (request.cropWidth == 0 || request.cropHeight == 0) {
    return LayoutFault::kCropEmpty;
  }
  // Each subtraction runs only once the offset is known to lie within the picture, so it cannot go
  // below zero. With width 16 and cropX 10, a cropWidth of 6 passes and 7 does not.
  if (request.cropX > request.width || request.cropWidth > request.width - request.cropX ||
      request.cropY > request.height || request.cropHeight > request.height - request.cropY) {
    return LayoutFault::kCropOutside;
  }
  return LayoutFault::kNone;
}

LayoutFault CheckFrameBytes(const LayoutRequest &request, const FrameFormat &format) {
  // The product fits 64 bits because CheckStride and CheckPlaneHeight have already capped both
  // factors at kMaxDimension.
  const uint64_t luma = request.stride * request.planeHeight;
  const uint64_t chroma = ChromaBytes(format, request.stride, request.planeHeight);
  // The luma test has to come first, since kMaxFrameBytes - luma would wrap for a larger luma
  // plane.
  if (luma > kMaxFrameBytes || chroma > kMaxFrameBytes - luma) {
    return LayoutFault::kFrameTooLarge;
  }
  return LayoutFault::kNone;
}

}  // namespace

LayoutFault CheckSignedCrop(const LayoutRequest &request) {
  const FrameFormat &format = FrameFormatOf(request.format);
  if (!request.forLibrary) {
    return LayoutFault::kNone;  // the MD5 kind hashes any crop
  }
  // Two-plane crops are judged by position alone, three-plane crops by size alone.
  if (format.twoPlanes) {
    return request.cropX != 0 || request.cropY != 0 ? LayoutFault::kCropNotAtOrigin
                                                    : LayoutFault::kNone;
  }
  // The width counts in bytes, so i420p10 may have an odd crop width (15 pixels are 30 bytes)
  // while i420 may not; the row count must be even for both.
  return (request.cropWidth * format.sampleBytes) % 2 != 0 || request.cropHeight % 2 != 0
             ? LayoutFault::kCropOddSize
             : LayoutFault::kNone;
}

namespace {

// The library's view: widths and columns in bytes, rows as they are.
VideoCRCFrameInfo FrameInfo(const LayoutRequest &request, const FrameFormat &format) {
  const uint64_t bytes = format.sampleBytes;
  // The casts lose nothing, since ResolveLayout gets here only after its checks have held each
  // value within 32 bits. The stride is already in bytes and so is not scaled.
  VideoCRCFrameInfo info = {};
  info.width = static_cast<uint32_t>(request.width * bytes);
  info.height = static_cast<uint32_t>(request.height);
  info.cropX = static_cast<uint32_t>(request.cropX * bytes);
  info.cropY = static_cast<uint32_t>(request.cropY);
  info.cropWidth = static_cast<uint32_t>(request.cropWidth * bytes);
  info.cropHeight = static_cast<uint32_t>(request.cropHeight);
  info.stride = static_cast<uint32_t>(request.stride);
  info.planeHeight = static_cast<uint32_t>(request.planeHeight);
  return info;
}

}  // namespace

LayoutRequest PackedLayout(const FrameFormat &format, uint64_t width, uint64_t height) {
  LayoutRequest request;
  request.format = format.format;
  request.width = width;
  request.height = height;
  // RowBytes reads the format and the width, so both must be set before this call. No number is
  // checked here; that is left to ResolveLayout.
  request.stride = RowBytes(request);
  request.planeHeight = height;
  request.cropWidth = width;
  request.cropHeight = height;
  return request;
}

uint64_t RowBytes(const LayoutRequest &request) {
  return request.width * FrameFormatOf(request.format).sampleBytes;
}

LayoutFault ResolveLayout(const LayoutRequest &request, FrameLayout *layout) {
  const FrameFormat &format = FrameFormatOf(request.format);
  LayoutFault fault = CheckPicture(request, format);
  if (fault == LayoutFault::kNone) {
    fault = CheckStride(request, format);
  }
  if (fault == LayoutFault::kNone) {
    fault = CheckPlaneHeight(request);
  }
  if (fault == LayoutFault::kNone) {
    fault = CheckCrop(request);
  }
  if (fault == LayoutFault::kNone) {
    fault = CheckFrameBytes(request, format);
  }
  // Asked last, so a request that also has bad numbers is told about those first.
  if (fault == LayoutFault::kNone && request.forLibrary && !format.librarySigns) {
    fault = LayoutFault::kFormatNotSigned;
  }
  if (fault != LayoutFault::kNone) {
    return fault;
  }
  layout->info = FrameInfo(request, format);
  layout->semiPlanar = format.twoPlanes ? 1 : 0;
  // The sum cannot wrap, as CheckFrameBytes has already held it to kMaxFrameBytes.
  layout->frameBytes = FrameBytes(format, request.stride, request.planeHeight);
  return LayoutFault::kNone;
}

std::string DescribeLayoutFault(LayoutFault fault, const LayoutRequest &request) {
  const FrameFormat &format = FrameFormatOf(request.format);
  const std::string name = format.name;
  const std::string picture = Number(request.width) + "x" + Number(request.height);
  // kNone leaves the switch and ends in the empty string.
  switch (fault) {
    case LayoutFault::kNone:
      break;
    case LayoutFault::kEmptyPicture:
      return "width and height must be at least 1, not " + picture;
    case LayoutFault::kRowTooLong:
    case LayoutFault::kTooManyRows:
      return "a " + picture + " " + name + " frame is larger than the library can address";
    case LayoutFault::kStrideTooShort:
    case LayoutFault::kStrideTooLong:
      return "a stride of " + Number(request.stride) + " bytes does not fit a row of a " +
             Number(request.width) + " pixel wide " + name + " frame (" +
             Number(RowBytes(request)) + " bytes)";
    case LayoutFault::kStrideSplitsSamples:
      return name + " needs a stride that is a multiple of " + Number(StrideUnit(format)) +
             " bytes, not " + Number(request.stride) +
             (format.twoPlanes ? " (an odd width needs a padded stride)" : "");
    case LayoutFault::kPlaneTooShort:
    case LayoutFault::kPlaneTooTall:
      return "a plane height of " + Number(request.planeHeight) + " rows does not hold the " +
             Number(request.height) + " rows of the " + name + " picture";
    case LayoutFault::kCropEmpty:
    case LayoutFault::kCropOutside:
      return "the crop (" + Number(request.cropX) + ", " + Number(request.cropY) + ", " +
             Number(request.cropWidth) + ", " + Number(request.cropHeight) +
             ") is not a region of at least one pixel inside the " + picture + " picture";
    case LayoutFault::kCropNotAtOrigin:
      return "the library signs the crop of a two-plane frame (" + name +
             ") only from 0,0, not from " + Number(request.cropX) + "," + Number(request.cropY);
    case LayoutFault::kCropOddSize:
      return "the library signs the crop of a three-plane frame (" + name +
             ") only with rows of an even number of bytes and an even number of rows, not " +
             Number(request.cropWidth) + "x" + Number(request.cropHeight);
    case LayoutFault::kFrameTooLarge:
      return "a frame of stride " + Number(request.stride) + " and plane height " +
             Number(request.planeHeight) + " is " +
             DecimalSum(request.stride * request.planeHeight,
                        ChromaBytes(format, request.stride, request.planeHeight)) +
             " bytes, more than the 4 GiB the library can address";
    // For a fault from ResolveLayout this text is not empty, as the fault is set only where
    // librarySigns is false.
    case LayoutFault::kFormatNotSigned:
      return LibraryFormatRefusal(format, "CRC");
  }
  return std::string();
}

}  // namespace framesig::host
