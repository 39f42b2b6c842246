/*
 * Words a one-line hint for a check of raw frames in which none or very few were found in the
 * reference, and returns an empty string otherwise.
 */
#include "diagnosis/geometry_hint.h"

namespace framesig::host {

namespace {

std::string Frames(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

}  // namespace

std::string GeometryHint(const GeometryFacts &facts) {
  if (!facts.rawFrames || facts.compared == 0) {
    return std::string();
  }
  std::string hint;
  if (facts.found == 0) {
    hint = "no frame matched";
  } else if (facts.compared >= kNearlyNoneFrames &&
             facts.found * kNearlyNoneRatio < facts.compared) {
    hint = "only " + std::to_string(facts.found) + " of " + Frames(facts.compared) + " matched";
  } else {
    return std::string();
  }
  hint += ": the input holds " + Frames(facts.frames) + " of " + facts.layout;
  if (facts.referenceEntries) {
    hint += ", the reference " + std::to_string(*facts.referenceEntries) +
            (*facts.referenceEntries == 1 ? " entry" : " entries");
  }
  // A sidecar that confirms the layout rules out the options, so the hint points to the pictures
  // instead.
  if (!facts.sidecar.empty()) {
    return hint + "; that is the layout " + facts.sidecar +
           " says the reference was recorded from, so the decoder's pictures differ";
  }
  return hint + "; check --size/--format/--stride";
}

}  // namespace framesig::host
