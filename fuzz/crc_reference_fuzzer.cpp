// A CRC reference of arbitrary bytes, driven by a script through sequential
// and search checks, skips and both counts, with frames of arbitrary
// geometry over buffers that hold exactly the bytes the geometry describes.
//
// Input: script length byte, script, then the reference file's bytes. Each
// script byte is an operation (low nibble) and its argument (high nibble);
// the geometry operations take their values from the script bytes after them.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "stream_fixtures.h"

namespace {

using framesig_fuzz::Require;

constexpr uint32_t kStream = 13;
constexpr uint32_t kFrames = 4;
constexpr uint64_t kOffsetLimit = 0xFFFFFFFFu;
// Buffers up to this size are allocated for frames of large geometry.
constexpr uint64_t kLargestBuffer = 1u << 20;
constexpr uint32_t kSampleStep = 7;

enum Op : uint8_t {
  kCheckSequential,
  kCheckSearch,
  kSkip,
  kPending,
  kTotal,
  kSkipDuplicates,
  kLogMask,
  kSmallGeometry,  // 4 bytes: crop width, crop height, stride and plane extra, start
  kLargeGeometry,  // 5 bytes: the same, scaled by up to 2^24
  kRebind,
  kThreePlane,  // the pool frame read as a three-plane frame
};

// The bytes of a frame that one pass of the engine samples: [first, end).
struct Extent {
  uint64_t end = 0;
  bool wraps = false;  // an offset the engine forms in 32 bits would not fit
};

uint64_t LastSample(uint32_t n) {
  return (n - 1) - (n - 1) % kSampleStep;
}

void AddPass(Extent &extent, uint64_t plane, uint32_t stride, uint32_t step, uint32_t width,
             uint32_t height, uint32_t row, uint32_t col) {
  const uint64_t origin = static_cast<uint64_t>(row) * stride + col;
  extent.wraps = extent.wraps || origin > kOffsetLimit;
  if (width == 0 || height == 0) {
    return;
  }
  const uint64_t last = LastSample(height) * stride + LastSample(width) * step;
  extent.wraps = extent.wraps || last > kOffsetLimit;
  extent.end = std::max(extent.end, plane + origin + last + 1);
}

// What the documented layouts read of a frame: two-plane luma and
// interleaved chroma behind stride * planeHeight; three-plane luma only,
// with the chroma passes at half the stride, size and start.
Extent FrameExtent(const VideoCRCFrameInfo &info, bool semiPlanar) {
  Extent extent;
  if (semiPlanar) {
    const uint64_t chroma = static_cast<uint64_t>(info.stride) * info.planeHeight;
    const uint32_t chromaStride = static_cast<uint32_t>((uint64_t{info.stride} + 1) & ~1ull);
    const uint32_t width = static_cast<uint32_t>((uint64_t{info.cropWidth} + 1) / 2);
    const uint32_t height = static_cast<uint32_t>((uint64_t{info.cropHeight} + 1) / 2);
    extent.wraps = chroma > kOffsetLimit;
    AddPass(extent, 0, info.stride, 1, info.cropWidth, info.cropHeight, 0, 0);
    AddPass(extent, chroma + 1, chromaStride, 2, width, height, 0, 0);
  } else {
    AddPass(extent, 0, info.stride, 1, info.cropWidth, info.cropHeight, info.cropY, info.cropX);
    AddPass(extent, 0, info.stride / 2, 1, info.cropWidth / 2, info.cropHeight / 2, info.cropY / 2,
            info.cropX / 2);
  }
  return extent;
}

bool IsCheckStatus(int32_t status) {
  return status == VIDEO_CRC_OK || status == VIDEO_CRC_ERR_REF_END ||
         status == VIDEO_CRC_ERR_REORDER || status == VIDEO_CRC_ERR_DUPLICATE ||
         status == VIDEO_CRC_ERR_UNSUPPORTED;
}

class Driver {
 public:
  Driver(const framesig_fuzz::Script &script, const std::string &path)
      : script_(script), path_(path), checker_(0, VIDEO_CRC_MODE_CRC) {}

  void Run() {
    Bind();
    while (step_ < script_.opCount) {
      const uint8_t op = script_.ops[step_] & 0x0F;
      const uint8_t argument = script_.ops[step_] >> 4;
      ++step_;
      Do(op, argument);
    }
  }

 private:
  VideoCRCCheckerHandle &handle() { return checker_.handle(); }

  void Bind() {
    const int32_t status = checker_.ConfigureReference("", path_);
    Require(status == VIDEO_CRC_OK || status == VIDEO_CRC_ERR_EMPTY_REF,
            "a CRC reference that exists binds");
    Require(handle().file != nullptr, "the reference stays bound");
  }

  uint8_t NextByte() { return step_ < script_.opCount ? script_.ops[step_++] : 0; }

  int32_t Check(const uint8_t *frame, VideoCRCFrameInfo &info, int32_t semiPlanar, bool refusable) {
    const uint32_t frameCount = handle().frameCount;
    const uint32_t prevCrc = handle().prevCrc;
    int32_t match = -1;
    const int32_t status = handle().ops.checkFrame(&handle(), frame, &info, semiPlanar, &match);
    Require(IsCheckStatus(status), "the check returns a documented status");
    Require(match == 0 || match == 1, "the match flag is set");
    Require(match == 0 || status == VIDEO_CRC_OK, "a match has status 0");
    Require(handle().frameCount >= frameCount, "frameCount never goes back");
    if (status == VIDEO_CRC_ERR_UNSUPPORTED) {
      Require(refusable, "a frame in the documented limits is not refused");
      Require(handle().frameCount == frameCount && handle().prevCrc == prevCrc,
              "a refused frame changes nothing");
    }
    return status;
  }

  void CheckPoolFrame(uint32_t index, int32_t mode, int32_t semiPlanar) {
    handle().ops.setCheckMode(&handle(), mode);
    framesig_test::Nv12Frame frame = framesig_test::MakeFrame(kStream, index % kFrames);
    Check(frame.bytes.data(), frame.info, semiPlanar, false);
  }

  // A frame of the given geometry over a buffer of exactly the bytes its
  // layout samples. Geometry outside the documented limits (offsets that
  // would wrap 32 bits included) must be refused without a byte being read,
  // so it gets a buffer of one byte.
  void CheckGeometry(VideoCRCFrameInfo info, bool semiPlanar) {
    info.width = info.cropWidth;
    info.height = info.cropHeight;
    const Extent extent = FrameExtent(info, semiPlanar);
    // Sizes the check refuses by its own rules (an odd three-plane size, a
    // two-plane crop start, a crop outside its plane) need no buffer either.
    const bool outside =
        semiPlanar ? info.cropX != 0 || info.cropY != 0 || info.cropWidth > info.stride ||
                         info.cropHeight > info.planeHeight || info.stride == kOffsetLimit ||
                         info.cropWidth == kOffsetLimit || info.cropHeight == kOffsetLimit
                   : info.cropWidth % 2 != 0 || info.cropHeight % 2 != 0 ||
                         uint64_t{info.cropX} + info.cropWidth > info.stride;
    if (extent.wraps || outside) {
      std::vector<uint8_t> one(1);
      Require(Check(one.data(), info, semiPlanar ? 1 : 0, true) == VIDEO_CRC_ERR_UNSUPPORTED,
              "a frame outside the documented limits is refused");
      return;
    }
    if (extent.end > kLargestBuffer) {
      return;
    }
    // Only where the reads land matters here, not what they find.
    std::vector<uint8_t> bytes(std::max<uint64_t>(extent.end, 1));
    Check(bytes.data(), info, semiPlanar ? 1 : 0, false);
  }

  void Do(uint8_t op, uint8_t argument) {
    switch (op) {
      case kCheckSequential:
        CheckPoolFrame(frame_++ + argument, VIDEO_CRC_CHECK_SEQUENTIAL, 1);
        break;
      case kCheckSearch:
        CheckPoolFrame(frame_++ + argument, VIDEO_CRC_CHECK_SEARCH, 1);
        break;
      case kThreePlane:
        CheckPoolFrame(frame_++ + argument, argument & 1, 0);
        break;
      case kSkip: {
        const uint32_t frameCount = handle().frameCount;
        handle().ops.skipFrameCheck(&handle());
        Require(handle().frameCount >= frameCount, "frameCount never goes back");
        break;
      }
      case kPending:
        handle().ops.getPendingCount(&handle());
        break;
      case kTotal: {
        const uint32_t count = handle().ops.getTotalCount(&handle());
        Require(count == handle().totalCount, "the total count is stored");
        Require(!haveTotal_ || count == total_, "the total count does not depend on the position");
        haveTotal_ = true;
        total_ = count;
        break;
      }
      case kSkipDuplicates:
        handle().skipDuplicates = argument % 3;
        break;
      case kLogMask:
        VideoCRCCheckerSetLogMask(argument);
        break;
      case kSmallGeometry:
      case kLargeGeometry: {
        const uint32_t shift = op == kLargeGeometry ? (argument & 7) * 3 + 3 : 0;
        VideoCRCFrameInfo info = {};
        info.cropWidth = uint32_t{NextByte()} << shift;
        info.cropHeight = uint32_t{NextByte()} << shift;
        const uint8_t extra = NextByte();
        info.stride = info.cropWidth + (uint32_t{extra & 0x0Fu} << shift) - (extra >> 7);
        info.planeHeight = info.cropHeight + (uint32_t{extra >> 4 & 0x7u} << shift);
        const uint8_t start = NextByte();
        info.cropX = start & 0x0F;
        info.cropY = start >> 4;
        if (op == kLargeGeometry) {
          const uint8_t huge = NextByte();
          info.stride = (huge & 1) != 0 ? 0xFFFFFFFFu : info.stride;
          info.planeHeight = (huge & 2) != 0 ? info.planeHeight | 0x80000000u : info.planeHeight;
          info.cropY = (huge & 4) != 0 ? info.cropY << 24 : info.cropY;
        }
        CheckGeometry(info, (argument & 8) == 0);
        break;
      }
      case kRebind:
        handle().ops.destroy(&handle());
        Bind();
        break;
      default:
        break;
    }
  }

  const framesig_fuzz::Script &script_;
  const std::string path_;
  framesig_test::Checker checker_;
  size_t step_ = 0;
  uint32_t frame_ = 0;
  bool haveTotal_ = false;
  uint32_t total_ = 0;
};

uint8_t OpByte(Op op, uint8_t argument = 0) {
  return static_cast<uint8_t>(op | argument << 4);
}

// The reference a generating checker writes for pool frames `frames`.
std::string RecordedReference(const std::vector<uint32_t> &frames, int32_t semiPlanar = 1) {
  return framesig_fuzz::Recording(VIDEO_CRC_MODE_CRC, [&](framesig_test::Checker &checker) {
    for (uint32_t index : frames) {
      framesig_test::Nv12Frame frame = framesig_test::MakeFrame(kStream, index);
      int32_t match = 0;
      checker.handle().ops.checkFrame(&checker.handle(), frame.bytes.data(), &frame.info,
                                      semiPlanar, &match);
    }
  });
}

std::string LowerCaseCrLf(const std::string &text) {
  std::string result;
  for (char c : text) {
    result += c == '\n' ? std::string("\r\n") : std::string(1, static_cast<char>(tolower(c)));
  }
  return result;
}

void WriteSeeds(const char *dir) {
  using framesig_fuzz::ScriptInput;
  using framesig_fuzz::WriteSeed;
  const std::vector<uint32_t> inOrder = {0, 1, 2, 3};
  WriteSeed(dir, "sequential",
            ScriptInput({OpByte(kTotal), OpByte(kCheckSequential), OpByte(kSkip),
                         OpByte(kCheckSequential, 1), OpByte(kCheckSequential, 1), OpByte(kTotal),
                         OpByte(kPending), OpByte(kCheckSequential)},
                        RecordedReference(inOrder)));
  WriteSeed(dir, "duplicate-reorder",
            ScriptInput({OpByte(kLogMask, 5), OpByte(kCheckSequential), OpByte(kCheckSequential),
                         OpByte(kCheckSequential), OpByte(kRebind), OpByte(kSkipDuplicates, 1),
                         OpByte(kCheckSequential), OpByte(kCheckSequential),
                         OpByte(kCheckSequential, 1), OpByte(kCheckSequential)},
                        RecordedReference({0, 1, 1, 3, 2})));
  WriteSeed(dir, "search-lowercase-crlf",
            ScriptInput({OpByte(kCheckSearch, 3), OpByte(kCheckSearch), OpByte(kCheckSearch, 1),
                         OpByte(kSkipDuplicates, 2), OpByte(kPending), OpByte(kCheckSequential)},
                        LowerCaseCrLf(RecordedReference(inOrder))));
  WriteSeed(dir, "three-plane",
            ScriptInput({OpByte(kThreePlane), OpByte(kThreePlane, 2), OpByte(kThreePlane, 1),
                         OpByte(kThreePlane, 3)},
                        RecordedReference(inOrder, 0)));
  WriteSeed(dir, "geometry",
            ScriptInput({OpByte(kSmallGeometry),
                         33,
                         17,
                         0x31,
                         0x00,
                         OpByte(kSmallGeometry, 8),
                         20,
                         14,
                         0x05,
                         0x21,
                         OpByte(kLargeGeometry, 3),
                         16,
                         16,
                         0x11,
                         0x00,
                         0x00,
                         OpByte(kLargeGeometry, 7),
                         2,
                         2,
                         0x11,
                         0x00,
                         0x03,
                         OpByte(kLargeGeometry, 8 | 2),
                         8,
                         8,
                         0x02,
                         0x12,
                         0x04},
                        "00000000\n"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return framesig_fuzz::WriteSeedsWhenAsked(WriteSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static framesig_fuzz::ReferenceFile reference(".yuvs");
  const framesig_fuzz::Script script = framesig_fuzz::StartScript(reference, data, size);
  Driver(script, reference.path()).Run();
  return 0;
}
