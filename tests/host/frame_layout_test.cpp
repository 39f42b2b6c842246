// Layouts and their 32-bit limits, as every front end has them checked: a
// layout taken is signed by the library from a buffer of exactly its bytes
// (a guard page behind), and the bytes are summed plane by plane here.
#include <stdint.h>

#include <string>
#include <vector>

#include "crc_oracle.h"
#include "crc_test_support.h"
#include "frame/frame_format.h"
#include "frame/frame_layout.h"
#include "gtest/gtest.h"
#include "guarded_memory.h"

namespace framesig_test {
namespace {

using framesig::host::FindFrameFormat;
using framesig::host::FrameLayout;
using framesig::host::LayoutFault;
using framesig::host::LayoutRequest;

// How each format's planes lie, as the format table of docs/command.md describes them.
struct FormatFacts {
  const char *name;
  bool twoPlanes;
  // 1 for 8-bit formats, 2 for p010 and i420p10. It turns widths and columns, given in pixels,
  // into the bytes the library counts in.
  uint64_t sampleBytes;
};

constexpr FormatFacts kFacts[] = {
    {"nv12", true, 1},  {"nv21", true, 1}, {"i420", false, 1},
    {"yv12", false, 1}, {"p010", true, 2}, {"i420p10", false, 2},
};

const FormatFacts &FactsOf(const std::string &name) {
  for (const FormatFacts &facts : kFacts) {
    if (name == facts.name) {
      return facts;
    }
  }
  // An unknown name fails the test but still returns a valid entry, since the function hands out a
  // reference.
  ADD_FAILURE() << "no facts for " << name;
  return kFacts[0];
}

// The frame's bytes summed plane by plane.
uint64_t OracleFrameBytes(const FormatFacts &facts, uint64_t stride, uint64_t planeHeight) {
  // Rounds up, so 47 rows have 24 chroma rows; halving before adding the odd row cannot overflow.
  // The sums below are plain 64-bit ones, which is enough because tests call this only for layouts
  // that were taken.
  const uint64_t chromaRows = planeHeight / 2 + planeHeight % 2;
  const uint64_t luma = stride * planeHeight;
  // For nv21 of 63x47, packed, this is 63 x 47 + 64 x 24 = 4497 bytes: the odd stride is rounded
  // up to a whole U, V pair.
  if (facts.twoPlanes) {
    // One plane of U, V pairs: rows of whole pairs of bytes.
    return luma + (stride + stride % 2) * chromaRows;
  }
  // A U and a V plane, each row half the luma row's samples, rounded up.
  const uint64_t lumaSamples = (stride + facts.sampleBytes - 1) / facts.sampleBytes;
  // Rounding is done in samples, not bytes. An i420p10 stride of 34 bytes is 17 samples, so a
  // chroma row has 9 samples or 18 bytes, and 16 rows make 544 + 2 x 18 x 8 = 832 bytes.
  const uint64_t chromaRow = (lumaSamples / 2 + lumaSamples % 2) * facts.sampleBytes;
  return luma + 2 * chromaRow * chromaRows;
}

struct Rect {
  uint64_t x, y, width, height;
  // A flag of its own, because a crop of zero columns or rows is itself a case to be refused and
  // cannot stand for "no crop".
  bool given = true;  // false: the whole picture
};

struct LayoutCase {
  const char *name;
  const char *format;
  // Width and crop are in pixels, but the stride is in bytes whatever the format's sample size.
  uint64_t width;
  uint64_t height;
  uint64_t stride;       // 0: packed
  uint64_t planeHeight;  // 0: the height
  Rect crop;
};

LayoutRequest RequestOf(const LayoutCase &c) {
  const framesig::host::FrameFormat *format = FindFrameFormat(c.format);
  EXPECT_NE(format, nullptr) << c.format;
  // Starts from the packed layout of the whole picture and replaces only what the case gives. A
  // stride or plane height of 0 keeps the packed value, so a case cannot ask for a real 0 there.
  LayoutRequest request = framesig::host::PackedLayout(*format, c.width, c.height);
  if (c.stride != 0) {
    request.stride = c.stride;
  }
  if (c.planeHeight != 0) {
    request.planeHeight = c.planeHeight;
  }
  if (c.crop.given) {
    request.cropX = c.crop.x;
    request.cropY = c.crop.y;
    request.cropWidth = c.crop.width;
    request.cropHeight = c.crop.height;
  }
  return request;
}

// Its sizes are not used, as given is false, but its x and y are: the signing test compares them
// with the resolved crop's origin, which is 0, 0 for a whole picture.
constexpr Rect kWhole = {0, 0, 0, 0, false};

// Every format, packed and padded, with and without a crop; the library
// supports each (two-plane crops at the origin, even three-plane crops).
constexpr LayoutCase kTaken[] = {
    {"nv12 packed", "nv12", 64, 48, 0, 0, kWhole},
    {"nv21 of an odd size", "nv21", 63, 47, 0, 0, kWhole},
    {"nv12 padded and cropped", "nv12", 64, 48, 80, 64, {0, 0, 32, 16}},
    {"i420 packed", "i420", 64, 48, 0, 0, kWhole},
    {"yv12 padded, cropped off the origin", "yv12", 66, 34, 80, 40, {2, 2, 32, 16}},
    {"p010 packed", "p010", 64, 48, 0, 0, kWhole},
    {"p010 of an odd width, padded", "p010", 63, 47, 128, 48, kWhole},
    {"i420p10 packed", "i420p10", 64, 48, 0, 0, kWhole},
    {"i420p10 padded and cropped", "i420p10", 63, 46, 160, 64, {0, 0, 62, 46}},
};

class HostFrameSigning : public CrcCheckerTest {};

TEST_F(HostFrameSigning, TakenLayoutsAreSignedFromExactlyTheirBytes) {
  StartGenerating();
  // One CRC for each layout, in the order of kTaken; the whole recording is compared with them at
  // the end.
  std::vector<uint32_t> crcs;
  for (const LayoutCase &c : kTaken) {
    SCOPED_TRACE(c.name);
    const FormatFacts &facts = FactsOf(c.format);
    const LayoutRequest request = RequestOf(c);
    FrameLayout layout;
    ASSERT_EQ(framesig::host::ResolveLayout(request, &layout), LayoutFault::kNone);

    // Widths and columns in bytes, rows as they are.
    const uint64_t bytes = facts.sampleBytes;
    const VideoCRCFrameInfo &info = layout.info;
    // A p010 picture 63 pixels wide has an info width of 126 bytes, and its stride of 128 is
    // passed on unscaled. Rows, plane height and cropY are never multiplied.
    EXPECT_EQ(info.width, c.width * bytes);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.stride, c.stride != 0 ? c.stride : c.width * bytes);
    EXPECT_EQ(info.planeHeight, c.planeHeight != 0 ? c.planeHeight : c.height);
    EXPECT_EQ(info.cropX, c.crop.x * bytes);
    EXPECT_EQ(info.cropY, c.crop.y);
    EXPECT_EQ(info.cropWidth, (c.crop.given ? c.crop.width : c.width) * bytes);
    EXPECT_EQ(info.cropHeight, c.crop.given ? c.crop.height : c.height);
    EXPECT_EQ(layout.semiPlanar, facts.twoPlanes ? 1 : 0);
    EXPECT_EQ(layout.frameBytes, OracleFrameBytes(facts, info.stride, info.planeHeight));

    // The buffer is exactly frameBytes long, so a size worked out too small makes the library run
    // into the guard page instead of passing unnoticed.
    GuardedBuffer frame(layout.frameBytes);
    // The last argument grows with each layout taken, so frames of equal size do not share a
    // pattern.
    FillPattern(frame.data(), frame.size(), static_cast<uint32_t>(crcs.size()) + 1);
    int32_t match = 0;
    // While generating there is nothing to compare with, so match is only a place for the result;
    // the status is what counts.
    ASSERT_EQ(CheckFrame(frame.data(), info, facts.twoPlanes, &match), VIDEO_CRC_OK);
    crcs.push_back(OracleFrameCrc(frame.data(), info, facts.twoPlanes));
  }
  // Comparing the complete text catches a missing, extra or misplaced line as well as a wrong CRC.
  EXPECT_EQ(Recorded(), ReferenceText(crcs));
}

// CheckSignedCrop says up front what the library says of the crop at every
// frame: the library, generating, is the oracle.
TEST_F(HostFrameSigning, SignedCropsAreTheOnesTheLibrarySigns) {
  // With two planes only the origin decides: a 63x47 crop at 0, 0 is signed, one at 0, 2 is not.
  // With three planes only the size does, in bytes across and rows down: 63 columns of i420 are
  // refused, 63 columns of i420p10 are 126 bytes and signed, and 47 rows are refused for both.
  const struct {
    LayoutCase layout;
    LayoutFault fault;
  } kCases[] = {
      {{"nv12 cropped at the origin", "nv12", 176, 144, 0, 0, {0, 0, 100, 100}},
       LayoutFault::kNone},
      {{"nv12 cropped off the origin", "nv12", 176, 144, 0, 0, {1, 1, 100, 100}},
       LayoutFault::kCropNotAtOrigin},
      {{"nv21 cropped at an even row", "nv21", 64, 48, 0, 0, {0, 2, 64, 46}},
       LayoutFault::kCropNotAtOrigin},
      {{"p010 cropped at an even column", "p010", 64, 48, 0, 0, {2, 0, 62, 48}},
       LayoutFault::kCropNotAtOrigin},
      {{"nv12 of an odd crop", "nv12", 64, 48, 0, 0, {0, 0, 63, 47}}, LayoutFault::kNone},
      {{"i420 cropped off the origin", "i420", 64, 48, 0, 0, {1, 1, 62, 46}}, LayoutFault::kNone},
      {{"i420 of an odd crop width", "i420", 64, 48, 0, 0, {0, 0, 63, 48}},
       LayoutFault::kCropOddSize},
      {{"yv12 of an odd crop height", "yv12", 64, 48, 0, 0, {0, 0, 64, 47}},
       LayoutFault::kCropOddSize},
      {{"i420 of an odd size", "i420", 63, 47, 0, 0, kWhole}, LayoutFault::kCropOddSize},
      // Two bytes a sample: any width is an even number of bytes.
      {{"i420p10 of an odd crop width", "i420p10", 64, 48, 0, 0, {0, 0, 63, 48}},
       LayoutFault::kNone},
      {{"i420p10 of an odd crop height", "i420p10", 64, 48, 0, 0, {0, 0, 64, 47}},
       LayoutFault::kCropOddSize},
  };
  StartGenerating();
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.layout.name);
    const LayoutRequest request = RequestOf(c.layout);
    FrameLayout layout;
    // Every case resolves, even those the library will not sign: whether a crop can be signed is a
    // question apart from whether the layout fits.
    ASSERT_EQ(framesig::host::ResolveLayout(request, &layout), LayoutFault::kNone);
    EXPECT_EQ(framesig::host::CheckSignedCrop(request), c.fault);
    GuardedBuffer frame(layout.frameBytes);
    FillPattern(frame.data(), frame.size(), 1);
    int32_t match = 0;
    const int32_t status =
        CheckFrame(frame.data(), layout.info, FactsOf(c.layout.format).twoPlanes, &match);
    // Checks both directions: a crop with a fault must be refused by the library, and one without
    // must not be.
    EXPECT_EQ(status == VIDEO_CRC_ERR_UNSUPPORTED, c.fault != LayoutFault::kNone) << status;
    if (c.fault != LayoutFault::kNone) {
      // The message for the user has to name the format, since the same crop may be fine in
      // another one.
      EXPECT_NE(framesig::host::DescribeLayoutFault(c.fault, request).find(c.layout.format),
                std::string::npos);
    }
  }
}

TEST(HostFrameLayout, TakenCasesCoverEveryFormat) {
  for (const framesig::host::FrameFormat &format : framesig::host::kFrameFormats) {
    if (!format.librarySigns) {
      continue;  // signed by the MD5 kind, whose tests lay them out
    }
    bool covered = false;
    for (const LayoutCase &c : kTaken) {
      covered = covered || std::string(c.format) == format.name;
    }
    EXPECT_TRUE(covered) << format.name << " has no layout in kTaken";
    // FormatFacts is written out by hand for the oracle; here it is held against the library's own
    // table, so that a changed format cannot leave the two apart.
    EXPECT_EQ(FactsOf(format.name).twoPlanes, format.twoPlanes) << format.name;
    EXPECT_EQ(FactsOf(format.name).sampleBytes, format.sampleBytes) << format.name;
  }
}

struct LimitCase {
  LayoutCase layout;
  LayoutFault fault;
  // Handed on to the request. A p010 stride of 34 bytes is 17 samples, or eight and a half U, V
  // pairs: refused with true, taken with false.
  bool wholeSampleRows = true;
};

// Row lengths, strides and row counts are taken up to one less than this, while a whole frame may
// be exactly this many bytes.
constexpr uint64_t k32 = 0xFFFFFFFFu;  // 2^32 - 1
constexpr uint64_t kWrap64 = UINT64_MAX;

TEST(HostFrameLayout, LimitsAreTheLibrarysAndNoSumWraps) {
  // Where several faults apply, the expected one also fixes the order of the checks. The p010 row
  // of 4294967294 bytes is too large a frame as well, but its split pair is reported first;
  // likewise a crop outside the picture comes before the frame's size. At the edge, an nv12 stride
  // of 2147483647 with one row gives 2147483647 + 2147483648 = 2^32 - 1 bytes and is taken; one
  // byte more of stride gives 2^32 and is refused.
  const LimitCase cases[] = {
      {{"empty width", "nv12", 0, 16, 0, 0, kWhole}, LayoutFault::kEmptyPicture},
      {{"empty height", "nv12", 16, 0, 0, 0, kWhole}, LayoutFault::kEmptyPicture},
      // A row of 2^32 - 2 bytes is addressed; the frame around it is not.
      {{"row at the limit", "nv12", k32 - 1, 1, 0, 0, kWhole}, LayoutFault::kFrameTooLarge},
      {{"row past the limit", "nv12", k32, 1, 0, 0, kWhole}, LayoutFault::kRowTooLong},
      {{"16-bit row at the limit", "i420p10", k32 / 2, 1, 0, 0, kWhole},
       LayoutFault::kFrameTooLarge},
      {{"16-bit row past the limit", "i420p10", k32 / 2 + 1, 1, 0, 0, kWhole},
       LayoutFault::kRowTooLong},
      {{"p010 row at the limit is half a pair", "p010", k32 / 2, 1, 0, 0, kWhole},
       LayoutFault::kStrideSplitsSamples},
      {{"a row whose bytes wrap 64 bits", "p010", uint64_t{1} << 63, 16, 0, 0, kWhole},
       LayoutFault::kRowTooLong},
      {{"height at the limit", "nv12", 1, k32 - 1, 0, 0, kWhole}, LayoutFault::kFrameTooLarge},
      {{"height past the limit", "nv12", 1, k32, 0, 0, kWhole}, LayoutFault::kTooManyRows},
      {{"stride short of a row", "nv12", 16, 16, 15, 0, kWhole}, LayoutFault::kStrideTooShort},
      {{"stride at the limit", "nv12", 16, 16, k32 - 1, 0, kWhole}, LayoutFault::kFrameTooLarge},
      {{"stride past the limit", "nv12", 16, 16, k32, 0, kWhole}, LayoutFault::kStrideTooLong},
      {{"odd 8-bit stride", "nv12", 16, 16, 17, 0, kWhole}, LayoutFault::kNone},
      {{"p010 stride of half a pair", "p010", 16, 16, 34, 0, kWhole},
       LayoutFault::kStrideSplitsSamples},
      {{"p010 stride of whole pairs", "p010", 16, 16, 36, 0, kWhole}, LayoutFault::kNone},
      {{"p010 planes as GStreamer lays them", "p010", 16, 16, 34, 0, kWhole},
       LayoutFault::kNone,
       false},
      {{"i420p10 stride of half a sample", "i420p10", 16, 16, 33, 0, kWhole},
       LayoutFault::kStrideSplitsSamples},
      {{"i420p10 odd stride in samples", "i420p10", 16, 16, 34, 0, kWhole}, LayoutFault::kNone},
      {{"plane height short", "nv12", 16, 16, 0, 15, kWhole}, LayoutFault::kPlaneTooShort},
      {{"plane height padded", "nv21", 16, 16, 0, 17, kWhole}, LayoutFault::kNone},
      {{"plane height at the limit", "nv12", 16, 16, 0, k32 - 1, kWhole},
       LayoutFault::kFrameTooLarge},
      {{"plane height past the limit", "nv12", 16, 16, 0, k32, kWhole}, LayoutFault::kPlaneTooTall},
      {{"crop of the whole picture", "i420", 16, 16, 0, 0, {0, 0, 16, 16}}, LayoutFault::kNone},
      {{"crop of the last pixel", "i420", 16, 16, 0, 0, {15, 15, 1, 1}}, LayoutFault::kNone},
      {{"crop a column too wide", "i420", 16, 16, 0, 0, {0, 0, 17, 16}}, LayoutFault::kCropOutside},
      {{"crop right of the picture", "i420", 16, 16, 0, 0, {16, 0, 1, 1}},
       LayoutFault::kCropOutside},
      {{"crop below the picture", "i420", 16, 16, 0, 0, {0, 16, 1, 1}}, LayoutFault::kCropOutside},
      {{"crop without columns", "i420", 16, 16, 0, 0, {0, 0, 0, 16}}, LayoutFault::kCropEmpty},
      {{"crop without rows", "i420", 16, 16, 0, 0, {0, 0, 16, 0}}, LayoutFault::kCropEmpty},
      {{"crop whose end wraps 64 bits", "i420", 16, 16, 0, 0, {kWrap64, 0, 2, 1}},
       LayoutFault::kCropOutside},
      {{"crop at the limit", "nv12", k32 - 1, 1, 0, 0, {k32 - 2, 0, 1, 1}},
       LayoutFault::kFrameTooLarge},
      {{"crop past the limit", "nv12", k32 - 1, 1, 0, 0, {k32 - 1, 0, 1, 1}},
       LayoutFault::kCropOutside},
      // Two planes: stride + stride rounded up to even; three: stride + 2 x half.
      {{"two-plane frame of 2^32 - 1 bytes", "nv12", 1, 1, k32 / 2, 1, kWhole}, LayoutFault::kNone},
      {{"two-plane frame of 2^32 bytes", "nv12", 1, 1, k32 / 2 + 1, 1, kWhole},
       LayoutFault::kFrameTooLarge},
      {{"three-plane frame of 2^32 - 1 bytes", "i420", 1, 1, k32 / 2, 1, kWhole},
       LayoutFault::kNone},
      {{"three-plane frame of 2^32 bytes", "i420", 1, 1, k32 / 2 + 1, 1, kWhole},
       LayoutFault::kFrameTooLarge},
      // 2^64 + 4294967276 bytes: wrapped, the sum would pass for a small frame.
      {{"frame whose bytes wrap 64 bits", "nv12", 16, 16, 4294967292, 2863311534, kWhole},
       LayoutFault::kFrameTooLarge},
  };
  for (const LimitCase &c : cases) {
    SCOPED_TRACE(c.layout.name);
    LayoutRequest request = RequestOf(c.layout);
    // RequestOf does not know this field, so it is set here for every case.
    request.wholeSampleRows = c.wholeSampleRows;
    FrameLayout layout;
    EXPECT_EQ(framesig::host::ResolveLayout(request, &layout), c.fault);
    // The layout is read only when it was taken; the oracle then sums the same stride and plane
    // height.
    if (c.fault == LayoutFault::kNone) {
      EXPECT_EQ(layout.frameBytes,
                OracleFrameBytes(FactsOf(c.layout.format), request.stride, request.planeHeight));
    }
  }
}

TEST(HostFrameLayout, AFrameBeyond64BitsIsDescribedByItsExactSize) {
  // The same sizes as the wrapping case above. A 64-bit sum would come out as 4294967276, so the
  // text shows whether the size was worked out with more bits.
  const LayoutCase huge = {"", "nv12", 16, 16, 4294967292, 2863311534, kWhole};
  const std::string text =
      framesig::host::DescribeLayoutFault(LayoutFault::kFrameTooLarge, RequestOf(huge));
  // 4294967292 x 2863311534 + 4294967292 x 1431655767
  EXPECT_NE(text.find(" is 18446744078004518892 bytes"), std::string::npos) << text;
}

}  // namespace
}  // namespace framesig_test
