// Two frames of one layout compared plane by plane, and the full-frame hash
// that aligns two streams of them.
#ifndef FRAMESIG_HOST_COMPARE_FRAME_DIFFERENCE_H
#define FRAMESIG_HOST_COMPARE_FRAME_DIFFERENCE_H

#include <stdint.h>

#include <vector>

#include "compare/frame_planes.h"
#include "compare/plane_difference.h"

namespace framesig::host {

// Every plane, in the order of planes.
std::vector<PlaneDifference> DiffFrame(const std::vector<PlaneRegion> &planes, const uint8_t *a,
                                       const uint8_t *b, const DiffSettings &settings);

// The 64-bit XXH3 hash of every sample of the planes, padding left out.
uint64_t FrameHash(const std::vector<PlaneRegion> &planes, const uint8_t *frame);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_FRAME_DIFFERENCE_H
