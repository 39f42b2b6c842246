#include "compare/frame_difference.h"

// The state on the stack, not from the heap.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
#if defined(__x86_64__)
// libxxhash's own choice of SSE2, AVX2 or AVX-512 for this CPU.
#include <xxh_x86dispatch.h>
#define FRAMESIG_XXH3_UPDATE XXH3_64bits_update_dispatch
#else
#define FRAMESIG_XXH3_UPDATE XXH3_64bits_update
#endif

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
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  for (const PlaneRegion &plane : planes) {
    const uint8_t *row = frame + plane.offset;
    if (plane.stride == RowBytesOf(plane)) {
      FRAMESIG_XXH3_UPDATE(&state, row, RowBytesOf(plane) * plane.height);
      continue;
    }
    for (uint32_t y = 0; y < plane.height; ++y, row += plane.stride) {
      FRAMESIG_XXH3_UPDATE(&state, row, RowBytesOf(plane));
    }
  }
  return XXH3_64bits_digest(&state);
}

}  // namespace framesig::host
