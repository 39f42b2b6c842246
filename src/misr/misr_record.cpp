#include "misr_record.h"

#include "framesig.h"

namespace {
constexpr uint32_t kBits8 = 8;
constexpr uint32_t kBits9 = 9;
constexpr uint32_t kBits10 = 10;
// Written to the file for a code outside 0 to 2; not itself a depth.
constexpr uint32_t kBitsOther = 3;
}  // namespace

uint32_t VideoMISRCodeToBitDepth(uint32_t code) {
  switch (code) {
    case VIDEO_MISR_BITDEPTH_8:
      return kBits8;
    case VIDEO_MISR_BITDEPTH_9:
      return kBits9;
    case VIDEO_MISR_BITDEPTH_10:
      return kBits10;
    default:
      return kBitsOther;
  }
}

uint32_t VideoMISRBitDepthToCode(uint32_t bits) {
  switch (bits) {
    case kBits8:
      return VIDEO_MISR_BITDEPTH_8;
    case kBits9:
      return VIDEO_MISR_BITDEPTH_9;
    case kBits10:
      return VIDEO_MISR_BITDEPTH_10;
    default:
      return VIDEO_MISR_BITDEPTH_OTHER;
  }
}

namespace framesig {

uint32_t MisrFieldBufferCount(const VideoMISRField &field) {
  constexpr uint32_t kMaxBuffers = VIDEO_MISR_MAX_BUFFERS;
  return field.bufferCount < kMaxBuffers ? field.bufferCount : kMaxBuffers;
}

}  // namespace framesig
