// The CRC kind: what Init and Configure do for it, and its getPrev slot.
#include "crc/crc_kind.h"

#include "core/log.h"
#include "crc/engine/crc_table.h"

namespace framesig {

namespace {

void InitCrcKind(VideoCRCCheckerHandle *handle) {
  handle->polynomial = kCrcPolynomial;
  BuildCrcTable(handle->polynomial, handle->crcTable);
  handle->ops.getPendingCount = VideoCRCCheckerGetPendingCRCCount;
  handle->ops.checkFrame = VideoCRCCheckerCheckCRCofYUVframe;
  handle->ops.skipFrameCheck = VideoCRCCheckerSkipFrameCRCCheck;
  handle->ops.getTotalCount = VideoCRCCheckerTotalCRCCount;
  handle->ops.getPrev = VideoCRCCheckerGetPrevCRC;
}

int32_t ReportEmptyCrcReference(FILE *file) {
  fseeko(file, 0, SEEK_END);
  const off_t length = ftello(file);
  int32_t status = VIDEO_CRC_OK;
  if (length == 0) {
    LOG_WARN("Zero length CRC file");
    status = VIDEO_CRC_ERR_EMPTY_REF;
  }
  fseeko(file, 0, SEEK_SET);
  return status;
}

}  // namespace

// A new CRC file stays empty until its first frame.
constexpr KindHooks kCrcKindHooks = {
    "YUVS", {".yuvs", "CrcFile"}, InitCrcKind, nullptr, ReportEmptyCrcReference};

}  // namespace framesig

extern "C" FRAMESIG_API uint32_t VideoCRCCheckerGetPrevCRC(VideoCRCCheckerHandle *handle) {
  return handle->prevCrc;
}
