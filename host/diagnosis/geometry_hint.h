// The likely cause of a check where no frame, or nearly none, is found in
// its reference: almost always the layout the frames were read with (a
// wrong size, format or stride cuts the input into other frames), unless
// the reference's sidecar vouches for the layout. One line for every front
// end's report, next to the headline the causes give.
#ifndef FRAMESIG_HOST_DIAGNOSIS_GEOMETRY_HINT_H
#define FRAMESIG_HOST_DIAGNOSIS_GEOMETRY_HINT_H

#include <stdint.h>

#include <optional>
#include <string>

namespace framesig::host {

// At least this many frames compared before "nearly none" is said of a
// few matches: with fewer, only none is telling.
constexpr uint64_t kNearlyNoneFrames = 10;
// Fewer than one frame in this many found is nearly none.
constexpr uint64_t kNearlyNoneRatio = 10;

struct GeometryFacts {
  bool rawFrames = true;  // the layout came from options (not a decoder or MISR blocks)
  uint64_t frames = 0;    // frames read from the input
  uint64_t compared = 0;  // frames compared with the reference
  uint64_t found = 0;     // frames whose signature the reference holds
  std::string layout;     // as the report names it: "nv12 352x288"
  std::optional<uint64_t> referenceEntries;
  std::string sidecar;  // the sidecar that gave or confirmed the layout; "" when none
};

// "no frame matched: the input holds 6 frames of nv12 352x288, the
// reference 24 entries; check --size/--format/--stride"; empty when enough
// frames are found, or none were compared.
std::string GeometryHint(const GeometryFacts &facts);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_DIAGNOSIS_GEOMETRY_HINT_H
