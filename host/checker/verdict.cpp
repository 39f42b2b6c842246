/*
 * Turns the library's numeric status for a frame into one verdict, and verdicts into the text and
 * yes-or-no answers a run needs. Checking and recording have separate mappings because the same
 * status can mean different things in each. The two predicates then classify a verdict
 * independently of each other: one that fails the run need not have been compared. All of it is
 * stateless.
 */
#include "checker/verdict.h"

#include "framesig.h"

namespace framesig::host {

const char *VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kRecorded:
      return "recorded";
    case Verdict::kMatch:
      return "match";
    case Verdict::kMismatch:
      return "mismatch";
    case Verdict::kReorder:
      return "reorder";
    case Verdict::kDuplicate:
      return "duplicate";
    case Verdict::kReferenceEnded:
      return "reference ended";
    case Verdict::kSkipped:
      return "skipped";
    case Verdict::kUnsupported:
      return "unsupported";
    case Verdict::kError:
      break;
  }
  return "error";
}

// Lists the verdicts that pass, so one added to the enum later fails the run until it is named
// here.
bool VerdictFails(Verdict verdict) {
  return verdict != Verdict::kRecorded && verdict != Verdict::kMatch &&
         verdict != Verdict::kSkipped;
}

// Reference ended is left out: it fails the run, yet there was no entry to compare with.
bool VerdictCompared(Verdict verdict) {
  return verdict == Verdict::kMatch || verdict == Verdict::kMismatch ||
         verdict == Verdict::kReorder || verdict == Verdict::kDuplicate;
}

// match counts only when status is VIDEO_CRC_OK, and kind only for a bad parameter; an unknown
// status becomes an error, not a mismatch.
Verdict CheckVerdict(uint32_t kind, int32_t status, int32_t match) {
  switch (status) {
    case VIDEO_CRC_OK:
      // A CRC mismatch is status 0 with the match flag 0.
      return match != 0 ? Verdict::kMatch : Verdict::kMismatch;
    case VIDEO_CRC_ERR_MISR_MISMATCH:
      return Verdict::kMismatch;
    case VIDEO_CRC_ERR_REORDER:
      return Verdict::kReorder;
    case VIDEO_CRC_ERR_DUPLICATE:
      return Verdict::kDuplicate;
    case VIDEO_CRC_ERR_REF_END:
      return Verdict::kReferenceEnded;
    case VIDEO_CRC_ERR_UNSUPPORTED:
    case VIDEO_CRC_ERR_MISR_VERSION:
      return Verdict::kUnsupported;
    case VIDEO_CRC_ERR_BAD_PARAM:
      // The MISR check refuses a payload whose record names no buffer, or
      // more than a field holds.
      return kind == VIDEO_CRC_MODE_MISR ? Verdict::kUnsupported : Verdict::kError;
    default:
      break;
  }
  return Verdict::kError;
}

Verdict RecordVerdict(int32_t status) {
  switch (status) {
    case VIDEO_CRC_OK:
      return Verdict::kRecorded;
    case VIDEO_CRC_ERR_UNSUPPORTED:
    case VIDEO_CRC_ERR_MISR_VERSION:
    case VIDEO_CRC_ERR_BAD_PARAM:
      return Verdict::kUnsupported;
    default:
      break;
  }
  return Verdict::kError;
}

}  // namespace framesig::host
