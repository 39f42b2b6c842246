// What became of one frame, from the library's status and match flag.
#ifndef FRAMESIG_HOST_VERDICT_H
#define FRAMESIG_HOST_VERDICT_H

#include <stdint.h>

namespace framesig::host {

enum class Verdict {
  kRecorded,        // written into the new reference
  kMatch,           // equal to its reference entry
  kMismatch,        // different from its reference entry
  kReorder,         // found further on in the reference: display order differs
  kDuplicate,       // out of step because the reference repeats a signature
  kReferenceEnded,  // the reference had no entry left for it
  kSkipped,         // not compared (--skip)
  kUnsupported,     // the library does not support the frame or payload
  kError,           // a status the command does not know
};

constexpr int kVerdictCount = static_cast<int>(Verdict::kError) + 1;

// "match", "reference ended", ...
const char *VerdictName(Verdict verdict);

// Whether a frame with this verdict fails the run.
bool VerdictFails(Verdict verdict);

// Whether a frame with this verdict was compared with a reference entry.
bool VerdictCompared(Verdict verdict);

// The verdict of a checking checker's frame check.
Verdict CheckVerdict(uint32_t kind, int32_t status, int32_t match);

// The verdict of a generating checker's frame check whose status did not
// report a write failure.
Verdict RecordVerdict(int32_t status);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_VERDICT_H
