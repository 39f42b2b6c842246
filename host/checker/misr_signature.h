// What the reports show of a frame's MISR signatures.
#ifndef FRAMESIG_HOST_MISR_SIGNATURE_H
#define FRAMESIG_HOST_MISR_SIGNATURE_H

#include <stdint.h>

#include "framesig.h"

namespace framesig::host {

// The four signatures of the first field's first buffer.
struct MisrSignature {
  uint32_t dpbLuma = 0;
  uint32_t dpbChroma = 0;
  uint32_t opbLuma = 0;
  uint32_t opbChroma = 0;
};

// A signature register that reads all zeros or all ones was most likely
// powered down or not clocked: its frame matching proves nothing.
enum class Suspicion { kNone, kAllZeros, kAllOnes };

// The payload's first-buffer signatures, from its record as the check left it.
MisrSignature FirstBufferSignature(const VideoMISRPayload &payload);

// Looks at every signature the payload carries (the buffers of its record's
// fields that its tagged entries fill) for one that reads all zeros or all
// ones; the first such value decides.
Suspicion FindSuspicion(const VideoMISRPayload &payload);

// "all zeros", "all ones"; empty for kNone.
const char *SuspicionName(Suspicion suspicion);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_MISR_SIGNATURE_H
