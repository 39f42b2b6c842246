#include "diagnosis/misr_key.h"

#include <algorithm>

namespace framesig::host {

namespace {

constexpr uint32_t kSingleBufferFlags = 0x30;
constexpr uint32_t kNoOpbFlag = 1;
constexpr uint32_t kNoSecondFieldFlags = 0x3;
constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;

// splitmix64's finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t h) {
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

uint64_t Fold(uint64_t h, uint32_t word) {
  return Mix(h ^ word) + kSeed;
}

MisrLineWords WordsOf(const VideoMISRField &field, uint32_t k) {
  return MisrLineWords{field.dpbLuma[k], field.dpbChroma[k], field.opbLuma[k], field.opbChroma[k]};
}

}  // namespace

MisrShape ShapeOf(const VideoMISRPayload &checked, uint32_t buffers, uint32_t secondBuffers) {
  MisrShape shape;
  const VideoMISRField &second = checked.record.fields[1];
  shape.buffers = buffers;
  shape.secondBuffers = secondBuffers;
  // The library writes and reads second-field lines only when both first
  // values of the second field are set and the flags do not rule them out.
  shape.secondField = (checked.pictureFlags & kNoSecondFieldFlags) == 0 && second.dpbLuma[0] != 0 &&
                      second.dpbChroma[0] != 0;
  shape.singleBuffer = (checked.pictureFlags & kSingleBufferFlags) != 0;
  shape.skipOpb = checked.pixelFormat != VIDEO_MISR_PIXEL_FORMAT_NV12 ||
                  (checked.pictureFlags & kNoOpbFlag) != 0;
  return shape;
}

MisrSetHasher::MisrSetHasher(const MisrShape &shape) : shape_(shape), hash_(kSeed) {}

void MisrSetHasher::AddLine(const MisrLineWords &words) {
  const uint32_t line = lines_++;
  // Under single-buffer comparison only buffer 0 of each field is compared:
  // the set's first line and, with second-field lines, the one after it.
  const uint32_t comparedLines = shape_.secondField ? 2 : 1;
  if (shape_.singleBuffer && line >= comparedLines) {
    return;
  }
  hash_ = Fold(hash_, words.dpbLuma);
  hash_ = Fold(hash_, words.dpbChroma);
  if (!shape_.skipOpb) {
    hash_ = Fold(hash_, words.opbLuma);
    hash_ = Fold(hash_, words.opbChroma);
  }
}

uint64_t MisrSetHasher::Key(const VideoMISRRecord &crop) const {
  uint64_t h = hash_;
  h = Fold(h, crop.cropWidth);
  h = Fold(h, crop.cropHeight);
  h = Fold(h, crop.cropX);
  return Fold(h, crop.cropY);
}

uint64_t MisrFrameKey(const VideoMISRRecord &record, const MisrShape &shape) {
  MisrSetHasher hasher(shape);
  const uint32_t buffers = std::min<uint32_t>(shape.buffers, VIDEO_MISR_MAX_BUFFERS);
  for (uint32_t k = 0; k < buffers; ++k) {
    hasher.AddLine(WordsOf(record.fields[0], k));
    if (shape.secondField) {
      hasher.AddLine(WordsOf(record.fields[1], k));
    }
  }
  return hasher.Key(record);
}

}  // namespace framesig::host
