// What explains one input frame or one reference entry of a checked stream.
#ifndef FRAMESIG_HOST_CAUSE_H
#define FRAMESIG_HOST_CAUSE_H

#include <stdint.h>

#include "checker/misr_signature.h"

namespace framesig::host {

enum class Cause {
  kMatch,     // equal to the reference entry at its aligned position
  kMismatch,  // at an aligned position, with another signature (corrupted output)
  kRepeat,    // equal to the previous input frame where the reference has no repeat
  kMoved,     // equal to an otherwise unmatched reference entry at another position
  kExtra,     // no counterpart in the reference
  kDropped,   // a reference entry that no input frame shows
};

constexpr int kCauseCount = static_cast<int>(Cause::kDropped) + 1;

// "match", "mismatch", "repeat", "moved", "extra", "dropped".
const char *CauseName(Cause cause);

// What a frame is told about itself. A frame without a cause (skipped, or
// not aligned at all) has hasCause false.
struct FrameCause {
  uint64_t frame = 0;  // 0-based input index
  bool hasCause = false;
  Cause cause = Cause::kMatch;
  bool hasRefIndex = false;  // match, mismatch, moved, and a skipped frame's entry
  uint64_t refIndex = 0;
  bool hasDisplacement = false;  // moved only
  int64_t displacement = 0;      // refIndex minus the frame's aligned position
  uint64_t repeatOf = 0;         // repeat only: the earlier frame it shows again
  // A CRC mismatch: the reference entry's CRC it should have had, and its own.
  bool hasSignatures = false;
  uint32_t expected = 0;
  uint32_t actual = 0;
  // A MISR mismatch: the first buffer's signatures of the reference set it
  // stands at, and its own.
  bool hasMisrSignatures = false;
  MisrSignature expectedMisr;
  MisrSignature actualMisr;
};

// A reference entry no frame shows, and where: before input frame
// beforeFrame (the number of input frames aligned ahead of it).
struct DroppedEntry {
  uint64_t refIndex = 0;
  uint64_t beforeFrame = 0;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_CAUSE_H
