/*
 * Applies the plane-level comparison and the hash to a whole frame. Both functions walk the same
 * plane list, whose order fixes the order of the results and of the hashed bytes.
 */
#include "compare/frame_difference.h"

#include "compare/compare_functions.h"

namespace framesig::host {

namespace {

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
  std::vector<HashedRows> parts;
  parts.reserve(planes.size());
  for (const PlaneRegion &plane : planes) {
    // Row bytes and stride are passed separately, so frames that differ only in padding hash
    // alike.
    parts.push_back({frame + plane.offset, RowBytesOf(plane), plane.stride, plane.height});
  }
  return CompareLibraries().hash(parts.data(), parts.size());
}

}  // namespace framesig::host
