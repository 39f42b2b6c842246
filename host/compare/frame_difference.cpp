#include "compare/frame_difference.h"

#include <string.h>

#include <libyuv/compare.h>

namespace framesig::host {

namespace {

constexpr uint32_t kLumaSeed = 5381;
constexpr uint32_t kChromaSeed = 33;
constexpr int kHalfBits = 32;

uint64_t RowBytesOf(const PlaneRegion &plane) {
  return uint64_t{plane.width} * plane.sampleBytes;
}

}  // namespace

std::vector<PlaneDifference> DiffFrame(const std::vector<PlaneRegion> &planes, const uint8_t *a,
                                       const uint8_t *b, const DiffSettings &settings) {
  std::vector<PlaneDifference> result;
  result.reserve(planes.size());
  for (const PlaneRegion &plane : planes) {
    result.push_back(DiffPlane(plane, a, b, settings));
  }
  return result;
}

uint64_t FrameHash(const std::vector<PlaneRegion> &planes, const uint8_t *frame) {
  uint32_t luma = kLumaSeed;
  uint32_t chroma = kChromaSeed;
  for (size_t i = 0; i < planes.size(); ++i) {
    const PlaneRegion &plane = planes[i];
    uint32_t &hash = i == 0 ? luma : chroma;
    const uint8_t *row = frame + plane.offset;
    for (uint32_t y = 0; y < plane.height; ++y, row += plane.stride) {
      hash = libyuv::HashDjb2(row, RowBytesOf(plane), hash);
    }
  }
  return (uint64_t{chroma} << kHalfBits) | luma;
}

bool SameSamples(const std::vector<PlaneRegion> &planes, const uint8_t *a, const uint8_t *b) {
  for (const PlaneRegion &plane : planes) {
    for (uint32_t y = 0; y < plane.height; ++y) {
      const uint64_t at = plane.offset + plane.stride * y;
      if (memcmp(a + at, b + at, RowBytesOf(plane)) != 0) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace framesig::host
