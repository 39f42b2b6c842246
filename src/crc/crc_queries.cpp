// Queries on a CRC checker's reference around the frame loop: entries
// pending, entries in all, and skipping a frame in step with the reference.
#include "core/counter.h"
#include "core/log.h"
#include "crc_lookup.h"
#include "crc_reference.h"
#include "framesig.h"

namespace {

// A generating checker's file is open for writing only: it has no values to
// read. Not reading it at all keeps its error indicator clear (some C
// libraries set it for a read on a write-only stream), which the recording
// calls rely on to tell a lost line.
bool HasReadableReference(const VideoCRCCheckerHandle *handle) {
  return handle->file != nullptr && handle->generate == 0;
}

}  // namespace

extern "C" {

FRAMESIG_API uint32_t VideoCRCCheckerGetPendingCRCCount(VideoCRCCheckerHandle *handle) {
  if (!HasReadableReference(handle)) {
    return 0;
  }
  return framesig::CountRemainingValues(handle->file, handle->skipDuplicates != 0, handle->prevCrc);
}

FRAMESIG_API uint32_t VideoCRCCheckerTotalCRCCount(VideoCRCCheckerHandle *handle) {
  if (handle->file == nullptr) {
    return 0;  // totalCount keeps its value
  }
  uint32_t total = 0;
  // Without the position the reading could not be undone (a pipe): nothing
  // is read.
  const off_t position = HasReadableReference(handle) ? ftello(handle->file) : -1;
  if (position >= 0) {
    framesig::RewindReference(handle->file);
    total = framesig::CountRemainingValues(handle->file, false, 0);
    fseeko(handle->file, position, SEEK_SET);
  }
  handle->totalCount = total;
  return total;
}

FRAMESIG_API void VideoCRCCheckerSkipFrameCRCCheck(VideoCRCCheckerHandle *handle) {
  if (handle->file == nullptr) {
    return;
  }
  if (HasReadableReference(handle)) {
    uint32_t skipped = 0;
    framesig::ReadReferenceValue(handle->file, &skipped);  // at the end, nothing is read
  }
  LOG_DEBUG("Skipping one frame CRC");
  LOG_INFO(PROGRESS_SKIPPED);
  handle->frameCount = framesig::CountUp(handle->frameCount);
}

}  // extern "C"
