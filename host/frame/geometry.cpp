/*
 * Reads the text of the geometry options into a LayoutRequest, has ResolveLayout check the
 * numbers, and words the faults in terms of the options the user typed. Raw input takes one step:
 * BuildGeometry starts from the packed layout, lays the given options over it and fills a
 * FrameGeometry. Decoded input takes two, because the picture is known later: BuildDecodedGeometry
 * stores what the options ask, then FitDecodedPicture holds a picture against it and moves the
 * crop into the decoder's buffer.
 */
#include "frame/geometry.h"

#include <algorithm>

#include "frame/number.h"

namespace framesig::host {

namespace {

constexpr uint32_t kByteSample = 1;

std::string SizeError(const std::string &text) {
  return "--size must be WIDTHxHEIGHT, both at least 1, not '" + text + "'";
}

std::string CropError(const std::string &text) {
  return "--crop must be X,Y,WIDTH,HEIGHT with a size of at least 1, not '" + text + "'";
}

// Splits text at every separator; returns false unless there are exactly
// count parts, each a decimal number of at most kMaxDimension.
bool ParseNumbers(const std::string &text, char separator, size_t count, uint64_t *values) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t end = text.find(separator, start);
    // The last part must reach the end of the text: "176x144" gives 176 and 144, while "176x144x2"
    // still has an 'x' after 144 and is refused.
    if (i + 1 == count) {
      if (end != std::string::npos) {
        return false;
      }
      end = text.size();
    } else if (end == std::string::npos) {
      return false;
    }
    // An empty part, as in "176x", arrives here as empty text, which ParseDecimal refuses.
    if (!ParseDecimal(text.substr(start, end - start), kMaxDimension, &values[i])) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// "WIDTHxHEIGHT" (or "WIDTHXHEIGHT"); ResolveLayout refuses a size of 0.
bool ParseSize(const std::string &text, LayoutRequest *request, std::string *error) {
  if (!ReadSizeOption(text, &request->width, &request->height)) {
    *error = SizeError(text);
    return false;
  }
  return true;
}

bool ParseFormat(const std::string &text, PixelFormat *format, std::string *error) {
  if (text.empty()) {
    *format = PixelFormat::kNv12;
    return true;
  }
  const FrameFormat *entry = FindFrameFormat(text);
  if (entry == nullptr) {
    // FFmpeg's names are a second try, so a name found by the first lookup wins.
    entry = FindFrameFormat(text, FormatNaming::kFfmpeg);
  }
  if (entry != nullptr) {
    *format = entry->format;
    return true;
  }
  *error = "--format must be " + JoinFormatNames(1, ", ", " or ") + " (8-bit), " +
           JoinFormatNames(2, ", ", " or ") + " (10- and 12-bit), or FFmpeg's -pix_fmt name of " +
           "one of them, not '" + text + "'";
  return false;
}

// A padding option: its value, or *value as it is when the option is not
// given.
bool ParsePadding(const std::string &text, const char *option, uint64_t *value,
                  std::string *error) {
  // Empty text leaves the packed layout's number that BuildGeometry put in *value before the call.
  if (text.empty() || ParseDecimal(text, kMaxDimension, value)) {
    return true;
  }
  *error = std::string(option) + " must be a number, not '" + text + "'";
  return false;
}

// "X,Y,WIDTH,HEIGHT", or the whole picture when not given; ResolveLayout
// refuses a crop of size 0.
bool ParseCrop(const std::string &text, LayoutRequest *request, std::string *error) {
  if (text.empty()) {
    return true;
  }
  // Read into a local array first: ReadCropOption can store some numbers before it fails, and
  // request must not get a partial crop.
  uint64_t crop[4] = {};
  if (!ReadCropOption(text, crop)) {
    *error = CropError(text);
    return false;
  }
  request->cropX = crop[0];
  request->cropY = crop[1];
  request->cropWidth = crop[2];
  request->cropHeight = crop[3];
  return true;
}

// The fault in the words of the options that gave the numbers.
std::string FaultInOptions(LayoutFault fault, const GeometryArgs &args,
                           const LayoutRequest &request) {
  const FrameFormat &format = FrameFormatOf(request.format);
  const std::string rowBytes = std::to_string(RowBytes(request));
  switch (fault) {
    case LayoutFault::kEmptyPicture:
      return SizeError(args.size);
    case LayoutFault::kRowTooLong:
      return std::string(format.name) + " rows of " + std::to_string(request.width) +
             " pixels are " + rowBytes + " bytes, more than the library can address";
    // With one-byte samples the row's bytes and its width are the same number, so the message can
    // speak of the width; a 10-bit row of 176 pixels is 352 bytes and has to be called a length in
    // bytes.
    case LayoutFault::kStrideTooShort:
      return "--stride " + args.stride + " is less than the " +
             (format.sampleBytes == kByteSample ? "width" : "row length in bytes") + " " + rowBytes;
    case LayoutFault::kStrideSplitsSamples:
      // The number comes from request, not args.stride: without --stride the packed stride can be
      // the one at fault, and the option's text is empty.
      return std::string(format.name) + " needs a stride that is a multiple of " +
             std::to_string(StrideUnit(format)) + " bytes, not " + std::to_string(request.stride) +
             (format.twoPlanes ? " (an odd width needs a padded --stride)" : "");
    case LayoutFault::kPlaneTooShort:
      return "--plane-height " + args.planeHeight + " is less than the height " +
             std::to_string(request.height);
    case LayoutFault::kCropEmpty:
      return CropError(args.crop);
    case LayoutFault::kCropOutside:
      return "--crop " + args.crop + " does not fit the " + std::to_string(request.width) + "x" +
             std::to_string(request.height) + " picture";
    case LayoutFault::kCropNotAtOrigin:
    case LayoutFault::kCropOddSize:
      return "--crop " + args.crop + ": " + DescribeLayoutFault(fault, request);
    default:
      // The options cannot give the others but too large a frame, which
      // needs no option's name.
      return DescribeLayoutFault(fault, request);
  }
}

}  // namespace

// Lets 'X' stand for 'x' by rewriting a copy, then splits it. *width and *height are written on
// success alone, and a 0 passes.
bool ReadSizeOption(const std::string &text, uint64_t *width, uint64_t *height) {
  uint64_t values[2] = {};
  std::string normal = text;
  for (char &c : normal) {
    c = c == 'X' ? 'x' : c;
  }
  if (!ParseNumbers(normal, 'x', 2, values)) {
    return false;
  }
  *width = values[0];
  *height = values[1];
  return true;
}

// Fills crop as the parts are read, so on failure it can hold the first ones: "8,4,a,2" leaves 8
// and 4 in it. A WIDTH or HEIGHT of 0 passes.
bool ReadCropOption(const std::string &text, uint64_t crop[4]) {
  return ParseNumbers(text, ',', 4, crop);
}

bool BuildGeometry(const GeometryArgs &args, FrameGeometry *geometry, std::string *error,
                   bool forLibrary) {
  if (args.size.empty()) {
    *error = "CRC input needs --size WIDTHxHEIGHT (e.g. --size 176x144)";
    return false;
  }
  LayoutRequest request;
  if (!ParseSize(args.size, &request, error) || !ParseFormat(args.format, &request.format, error)) {
    return false;
  }
  // PackedLayout replaces the whole request, so it has to run after the size and format are known
  // and before the options that override its defaults; a stride or crop read earlier would be
  // lost.
  request = PackedLayout(FrameFormatOf(request.format), request.width, request.height);
  if (!ParsePadding(args.stride, "--stride", &request.stride, error) ||
      !ParsePadding(args.planeHeight, "--plane-height", &request.planeHeight, error) ||
      !ParseCrop(args.crop, &request, error)) {
    return false;
  }
  request.forLibrary = forLibrary;
  FrameLayout layout;
  LayoutFault fault = ResolveLayout(request, &layout);
  if (fault == LayoutFault::kNone) {
    fault = CheckSignedCrop(request);
  }
  if (fault != LayoutFault::kNone) {
    *error = FaultInOptions(fault, args, request);
    return false;
  }
  // Nothing below returns false, so *geometry changes only when the call succeeds.
  geometry->format = request.format;
  geometry->sampleBytes = FrameFormatOf(request.format).sampleBytes;
  geometry->semiPlanar = layout.semiPlanar;
  geometry->frameBytes = static_cast<size_t>(layout.frameBytes);
  geometry->info = layout.info;
  geometry->request = request;
  return true;
}

std::string DescribeGeometry(const FrameGeometry &geometry) {
  // Sizes in pixels, as the options give them; the stride in bytes.
  const VideoCRCFrameInfo &info = geometry.info;
  const uint32_t bytes = geometry.sampleBytes;
  // info holds widths and X offsets in bytes: a 10-bit picture 176 pixels wide has info.width 352,
  // and 352 / 2 prints 176. Rows need no division.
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

// Runs before any picture is known, so it checks what the text alone can show. *geometry is filled
// step by step and may be partly set when this returns false.
bool BuildDecodedGeometry(const GeometryArgs &args, DecodedGeometry *geometry, std::string *error) {
  if (!args.stride.empty() || !args.planeHeight.empty()) {
    *error = "--stride and --plane-height describe raw frames; a decoder lays out its own pictures";
    return false;
  }
  LayoutRequest request;
  if (!args.size.empty()) {
    if (!ParseSize(args.size, &request, error)) {
      return false;
    }
    // A width of 0 would read as "any size" in FitDecodedPicture, so a typed 0 has to be refused
    // here.
    if (request.width == 0 || request.height == 0) {
      *error = SizeError(args.size);
      return false;
    }
  }
  geometry->width = request.width;
  geometry->height = request.height;
  geometry->formatGiven = !args.format.empty();
  if (geometry->formatGiven && !ParseFormat(args.format, &geometry->format, error)) {
    return false;
  }
  geometry->cropGiven = !args.crop.empty();
  if (geometry->cropGiven) {
    if (!ParseCrop(args.crop, &request, error)) {
      return false;
    }
    if (request.cropWidth == 0 || request.cropHeight == 0) {
      *error = CropError(args.crop);
      return false;
    }
    const uint64_t crop[4] = {request.cropX, request.cropY, request.cropWidth, request.cropHeight};
    std::copy(crop, crop + 4, geometry->crop);
    geometry->cropText = args.crop;
  }
  return true;
}

bool FitDecodedPicture(const DecodedGeometry &geometry, const LayoutRequest &picture,
                       FrameLayout *layout, std::string *error) {
  const FrameFormat &format = FrameFormatOf(picture.format);
  // The displayed window, not the decoder's buffer, is what --size is compared with and what the
  // messages show.
  const std::string size =
      std::to_string(picture.cropWidth) + "x" + std::to_string(picture.cropHeight);
  if (geometry.formatGiven && geometry.format != picture.format) {
    *error = std::string("the decoder gives ") + format.name + " pictures, not " +
             FrameFormatOf(geometry.format).name + " (--format)";
    return false;
  }
  if (geometry.width != 0 &&
      (geometry.width != picture.cropWidth || geometry.height != picture.cropHeight)) {
    *error = "the decoder gives " + size + " pictures, not " + std::to_string(geometry.width) +
             "x" + std::to_string(geometry.height) + " (--size)";
    return false;
  }
  LayoutRequest request = picture;
  if (geometry.cropGiven) {
    const uint64_t *crop = geometry.crop;
    // The offset is compared before it is subtracted, as the unsigned difference would wrap for an
    // offset beyond the picture. In a picture 176 wide, X 170 leaves 6 columns, so WIDTH 8 is
    // refused; X 180 fails at the first test.
    if (crop[0] > picture.cropWidth || crop[2] > picture.cropWidth - crop[0] ||
        crop[1] > picture.cropHeight || crop[3] > picture.cropHeight - crop[1]) {
      *error = "--crop " + geometry.cropText + " does not fit the " + size + " picture";
      return false;
    }
    // The option's window is relative to the displayed one, which may itself start inside the
    // buffer: a displayed window at column 8 with X 16 starts at buffer column 24.
    request.cropX += crop[0];
    request.cropY += crop[1];
    request.cropWidth = crop[2];
    request.cropHeight = crop[3];
  }
  const LayoutFault fault = ResolveLayout(request, layout);
  if (fault != LayoutFault::kNone) {
    *error = "a decoded " + std::string(format.name) + " " + size +
             " picture cannot be checked: " + DescribeLayoutFault(fault, request);
    return false;
  }
  return true;
}

}  // namespace framesig::host
