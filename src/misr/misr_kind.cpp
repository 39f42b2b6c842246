// The MISR kind: what Init and Configure do for it, and its getPrev slot.
#include "misr/misr_kind.h"

#include "core/log.h"
#include "misr/misr_check.h"
#include "misr/misr_file.h"

namespace framesig {

namespace {

void InitMisrKind(VideoCRCCheckerHandle *handle) {
  // prevRecord is already zero from the clear.
  handle->ops.getPendingCount = VideoCRCCheckerGetPendingMISRCount;
  handle->ops.checkFrame = VideoCRCCheckerCheckMISR;
  handle->ops.skipFrameCheck = VideoCRCCheckerSkipFrameMISRCheck;
  handle->ops.getTotalCount = VideoCRCCheckerTotalMISRCount;
  handle->ops.getPrev = VideoCRCCheckerGetPrevMISR;
}

void WriteTitle(FILE *file, const char *path) {
  LOG_WARN("open successfully CRC file %s", path);
  MisrFileWriteTitle(file);
  // On disc at once, like every recorded frame: a reference whose client
  // dies before its first frame still reads as a MISR file.
  fflush(file);
}

}  // namespace

int32_t MisrReferenceOpened(FILE *file) {
  MisrFileSkipTitle(file);
  return VIDEO_CRC_OK;
}

constexpr KindHooks kMisrKindHooks = {
    "MISR", {".misr", "MisrFile"}, InitMisrKind, WriteTitle, MisrReferenceOpened};

}  // namespace framesig

extern "C" FRAMESIG_API uint32_t VideoCRCCheckerGetPrevMISR(VideoCRCCheckerHandle *handle) {
  return handle->prevRecord.fields[0].dpbLuma[0];
}
