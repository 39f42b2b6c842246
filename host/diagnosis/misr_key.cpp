#include "diagnosis/misr_key.h"

#include <algorithm>

namespace framesig::host {

namespace {

constexpr uint32_t kSingleBufferFlags = 0x30;
constexpr uint32_t kNoOpbFlag = 1;
constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;

// splitmix64's finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t h) {
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

class Hash {
 public:
  void Add(uint32_t word) { h_ = Mix(h_ ^ word) + kSeed; }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = kSeed;
};

void AddField(Hash *hash, const VideoMISRField &field, uint32_t buffers, bool skipOpb) {
  const uint32_t n = std::min<uint32_t>(buffers, VIDEO_MISR_MAX_BUFFERS);
  for (uint32_t k = 0; k < n; ++k) {
    hash->Add(field.dpbLuma[k]);
    hash->Add(field.dpbChroma[k]);
    if (!skipOpb) {
      hash->Add(field.opbLuma[k]);
      hash->Add(field.opbChroma[k]);
    }
  }
}

}  // namespace

MisrShape ShapeOf(const VideoMISRPayload &checked, uint32_t buffers, uint32_t secondBuffers) {
  MisrShape shape;
  const VideoMISRField &second = checked.record.fields[1];
  shape.buffers = buffers;
  shape.secondBuffers = secondBuffers;
  // The reading side expects second-field lines when either first value of
  // the second field is set.
  shape.secondField = second.dpbLuma[0] != 0 || second.dpbChroma[0] != 0;
  shape.singleBuffer = (checked.pictureFlags & kSingleBufferFlags) != 0;
  shape.skipOpb = checked.pixelFormat != VIDEO_MISR_PIXEL_FORMAT_NV12 ||
                  (checked.pictureFlags & kNoOpbFlag) != 0;
  return shape;
}

uint64_t MisrFrameKey(const VideoMISRRecord &record, const MisrShape &shape) {
  Hash hash;
  AddField(&hash, record.fields[0], shape.singleBuffer ? 1 : shape.buffers, shape.skipOpb);
  hash.Add(record.cropWidth);
  hash.Add(record.cropHeight);
  hash.Add(record.cropX);
  hash.Add(record.cropY);
  if (shape.secondField) {
    AddField(&hash, record.fields[1], shape.singleBuffer ? 1 : shape.secondBuffers, shape.skipOpb);
  }
  return hash.value();
}

}  // namespace framesig::host
