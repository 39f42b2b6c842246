#include "misr_record.h"

#include "framesig.h"

namespace framesig {

namespace {

// The depth in bits of each code from VIDEO_MISR_BITDEPTH_8 on.
constexpr uint32_t kBitsOfCode[] = {8, 9, 10};
constexpr uint32_t kCodedDepths = sizeof kBitsOfCode / sizeof kBitsOfCode[0];
static_assert(VIDEO_MISR_BITDEPTH_8 == 0 && VIDEO_MISR_BITDEPTH_10 + 1 == kCodedDepths,
              "codes 0 to 2 index kBitsOfCode");
// Written to the file for a code outside 0 to 2; not itself a depth.
constexpr uint32_t kBitsOther = 3;

}  // namespace

uint32_t MisrFieldBufferCount(const VideoMISRField &field) {
  constexpr uint32_t kMaxBuffers = VIDEO_MISR_MAX_BUFFERS;
  return field.bufferCount < kMaxBuffers ? field.bufferCount : kMaxBuffers;
}

}  // namespace framesig

uint32_t VideoMISRCodeToBitDepth(uint32_t code) {
  return code < framesig::kCodedDepths ? framesig::kBitsOfCode[code] : framesig::kBitsOther;
}

uint32_t VideoMISRBitDepthToCode(uint32_t bits) {
  for (uint32_t code = 0; code < framesig::kCodedDepths; ++code) {
    if (framesig::kBitsOfCode[code] == bits) {
      return code;
    }
  }
  return VIDEO_MISR_BITDEPTH_OTHER;
}
