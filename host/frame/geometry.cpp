#include "frame/geometry.h"

#include "frame/number.h"

namespace framesig::host {

namespace {

constexpr uint32_t kByteSample = 1;

// Splits text at every separator; returns false unless there are exactly
// count parts, each a decimal number of at most kMaxDimension.
bool ParseNumbers(const std::string &text, char separator, size_t count, uint64_t *values) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t end = text.find(separator, start);
    if (i + 1 == count) {
      if (end != std::string::npos) {
        return false;
      }
      end = text.size();
    } else if (end == std::string::npos) {
      return false;
    }
    if (!ParseDecimal(text.substr(start, end - start), kMaxDimension, &values[i])) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool ParseSize(const std::string &text, uint64_t *width, uint64_t *height, std::string *error) {
  uint64_t values[2] = {};
  std::string normal = text;
  for (char &c : normal) {
    c = c == 'X' ? 'x' : c;
  }
  if (!ParseNumbers(normal, 'x', 2, values) || values[0] == 0 || values[1] == 0) {
    *error = "--size must be WIDTHxHEIGHT, both at least 1, not '" + text + "'";
    return false;
  }
  *width = values[0];
  *height = values[1];
  return true;
}

bool ParseFormat(const std::string &text, PixelFormat *format, std::string *error) {
  if (text.empty()) {
    *format = PixelFormat::kNv12;
    return true;
  }
  if (const FrameFormat *entry = FindFrameFormat(text)) {
    *format = entry->format;
    return true;
  }
  *error = "--format must be nv12, nv21, i420 or yv12 (8-bit), p010 or i420p10 (10-bit), not '" +
           text + "'";
  return false;
}

// A padding option: its value, or fallback when it is not given; never less
// than minimum.
bool ParsePadding(const std::string &text, const char *option, const char *what, uint64_t minimum,
                  uint64_t *value, std::string *error) {
  if (text.empty()) {
    *value = minimum;
    return true;
  }
  if (!ParseDecimal(text, kMaxDimension, value)) {
    *error = std::string(option) + " must be a number, not '" + text + "'";
    return false;
  }
  if (*value < minimum) {
    *error = std::string(option) + " " + text + " is less than the " + what + " " +
             std::to_string(minimum);
    return false;
  }
  return true;
}

bool ParseCrop(const std::string &text, uint64_t width, uint64_t height, uint64_t *crop,
               std::string *error) {
  if (text.empty()) {
    crop[0] = 0;
    crop[1] = 0;
    crop[2] = width;
    crop[3] = height;
    return true;
  }
  if (!ParseNumbers(text, ',', 4, crop) || crop[2] == 0 || crop[3] == 0) {
    *error = "--crop must be X,Y,WIDTH,HEIGHT with a size of at least 1, not '" + text + "'";
    return false;
  }
  if (crop[0] + crop[2] > width || crop[1] + crop[3] > height) {
    *error = "--crop " + text + " does not fit the " + std::to_string(width) + "x" +
             std::to_string(height) + " picture";
    return false;
  }
  return true;
}

bool CheckSampleAlignment(const FrameFormat &format, uint64_t stride, std::string *error) {
  const uint64_t unit = StrideUnit(format);
  if (stride % unit == 0) {
    return true;
  }
  *error = std::string(format.name) + " needs a stride that is a multiple of " +
           std::to_string(unit) + " bytes, not " + std::to_string(stride) +
           (format.twoPlanes ? " (an odd width needs a padded --stride)" : "");
  return false;
}

// --stride: at least one row of samples (a 10-bit row is 2 x width bytes),
// and rows of whole samples.
bool ParseStride(const std::string &text, const FrameFormat &format, uint64_t width,
                 uint64_t *stride, std::string *error) {
  const uint64_t rowBytes = width * format.sampleBytes;
  if (rowBytes > kMaxDimension) {
    *error = std::string(format.name) + " rows of " + std::to_string(width) + " pixels are " +
             std::to_string(rowBytes) + " bytes, more than the library can address";
    return false;
  }
  const char *what = format.sampleBytes == kByteSample ? "width" : "row length in bytes";
  return ParsePadding(text, "--stride", what, rowBytes, stride, error) &&
         CheckSampleAlignment(format, *stride, error);
}

}  // namespace

bool BuildGeometry(const GeometryArgs &args, FrameGeometry *geometry, std::string *error) {
  if (args.size.empty()) {
    *error = "CRC input needs --size WIDTHxHEIGHT (e.g. --size 176x144)";
    return false;
  }
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t stride = 0;
  uint64_t planeHeight = 0;
  uint64_t crop[4] = {};
  PixelFormat format = PixelFormat::kNv12;
  if (!ParseSize(args.size, &width, &height, error) || !ParseFormat(args.format, &format, error)) {
    return false;
  }
  const FrameFormat &entry = FrameFormatOf(format);
  if (!ParseStride(args.stride, entry, width, &stride, error) ||
      !ParsePadding(args.planeHeight, "--plane-height", "height", height, &planeHeight, error) ||
      !ParseCrop(args.crop, width, height, crop, error)) {
    return false;
  }
  const uint64_t frameBytes = FrameBytes(entry, stride, planeHeight);
  if (frameBytes > kMaxFrameBytes) {
    *error = "a frame of stride " + std::to_string(stride) + " and plane height " +
             std::to_string(planeHeight) + " is " + std::to_string(frameBytes) +
             " bytes, more than the 4 GiB the library can address";
    return false;
  }
  geometry->format = format;
  geometry->sampleBytes = entry.sampleBytes;
  geometry->semiPlanar = entry.twoPlanes ? 1 : 0;
  geometry->frameBytes = static_cast<size_t>(frameBytes);
  geometry->info = FrameInfo(entry, width, height, stride, planeHeight, crop);
  return true;
}

std::string DescribeGeometry(const FrameGeometry &geometry) {
  // Sizes in pixels, as the options give them; the stride in bytes.
  const VideoCRCFrameInfo &info = geometry.info;
  const uint32_t bytes = geometry.sampleBytes;
  std::string text = std::string(FrameFormatOf(geometry.format).name) + " " +
                     std::to_string(info.width / bytes) + "x" + std::to_string(info.height);
  if (info.stride != info.width) {
    text += " stride " + std::to_string(info.stride);
  }
  if (info.planeHeight != info.height) {
    text += " plane height " + std::to_string(info.planeHeight);
  }
  if (info.cropX != 0 || info.cropY != 0 || info.cropWidth != info.width ||
      info.cropHeight != info.height) {
    text += " crop " + std::to_string(info.cropX / bytes) + "," + std::to_string(info.cropY) + "," +
            std::to_string(info.cropWidth / bytes) + "," + std::to_string(info.cropHeight);
  }
  return text;
}

}  // namespace framesig::host
