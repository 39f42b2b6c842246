#include "misr_record.h"

#include "framesig.h"

namespace framesig {

namespace {
constexpr uint32_t kBits8 = 8;
constexpr uint32_t kBits9 = 9;
constexpr uint32_t kBits10 = 10;
// Written to the file for a code outside 0 to 2; not itself a depth.
constexpr uint32_t kBitsOther = 3;
}  // namespace

}  // namespace framesig

uint32_t VideoMISRCodeToBitDepth(uint32_t code) {
  switch (code) {
    case VIDEO_MISR_BITDEPTH_8:
      return framesig::kBits8;
    case VIDEO_MISR_BITDEPTH_9:
      return framesig::kBits9;
    case VIDEO_MISR_BITDEPTH_10:
      return framesig::kBits10;
    default:
      return framesig::kBitsOther;
  }
}

uint32_t VideoMISRBitDepthToCode(uint32_t bits) {
  switch (bits) {
    case framesig::kBits8:
      return VIDEO_MISR_BITDEPTH_8;
    case framesig::kBits9:
      return VIDEO_MISR_BITDEPTH_9;
    case framesig::kBits10:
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
