/*
 * Maps a verdict to its key in the summary's counts.
 */
#include "report/check_report.h"

namespace framesig::host {

const char *VerdictCountKey(Verdict verdict) {
  return verdict == Verdict::kReferenceEnded ? "referenceEnded" : VerdictName(verdict);
}

}  // namespace framesig::host
