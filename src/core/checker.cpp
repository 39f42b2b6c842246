// Handle initialisation and the small entry points that set or read a field.
#include <string.h>

#include "crc/engine/crc_table.h"
#include "framesig.h"
#include "log.h"
#include "misr/misr_check.h"
#include "output.h"

int32_t CRCMetaInterlaceType = 0;

namespace {

constexpr const char kKindTagCrc[] = "YUVS";
constexpr const char kKindTagMisr[] = "MISR";

constexpr uint32_t kKindCount = 2;
constexpr int32_t kFileInfoSelectors = 2;

// Indexed by kind, then by VIDEO_CRC_INFO_* selector.
constexpr const char *kFileInfo[kKindCount][kFileInfoSelectors] = {
    {".yuvs", "CrcFile"},
    {".misr", "MisrFile"},
};

void InitCrcKind(VideoCRCCheckerHandle *handle) {
  handle->polynomial = framesig::kCrcPolynomial;
  framesig::BuildCrcTable(handle->polynomial, handle->crcTable);
  handle->ops.getPendingCount = VideoCRCCheckerGetPendingCRCCount;
  handle->ops.checkFrame = VideoCRCCheckerCheckCRCofYUVframe;
  handle->ops.skipFrameCheck = VideoCRCCheckerSkipFrameCRCCheck;
  handle->ops.getTotalCount = VideoCRCCheckerTotalCRCCount;
  handle->ops.getPrev = VideoCRCCheckerGetPrevCRC;
}

void InitMisrKind(VideoCRCCheckerHandle *handle) {
  // prevRecord is already zero from the clear.
  handle->ops.getPendingCount = VideoCRCCheckerGetPendingMISRCount;
  handle->ops.checkFrame = VideoCRCCheckerCheckMISR;
  handle->ops.skipFrameCheck = VideoCRCCheckerSkipFrameMISRCheck;
  handle->ops.getTotalCount = VideoCRCCheckerTotalMISRCount;
  handle->ops.getPrev = VideoCRCCheckerGetPrevMISR;
  handle->kindTag = kKindTagMisr;
}

}  // namespace

extern "C" {

FRAMESIG_API int32_t VideoCRCCheckerInit(VideoCRCCheckerHandle *handle, uint32_t generate,
                                         uint32_t kind) {
  if (handle == nullptr) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  memset(handle, 0, sizeof *handle);
  handle->ops.configure = VideoCRCCheckerConfigure;
  handle->ops.destroy = VideoCRCCheckerDestroy;
  handle->ops.setCheckMode = VideoCRCCheckerSetCRCCheckMode;
  handle->ops.setLogMask = VideoCRCCheckerSetLogMask;
  handle->kind = kind;
  handle->generate = generate;
  handle->kindTag = kKindTagCrc;

  switch (kind) {
    case VIDEO_CRC_MODE_CRC:
      InitCrcKind(handle);
      return VIDEO_CRC_OK;
    case VIDEO_CRC_MODE_MISR:
      InitMisrKind(handle);
      return VIDEO_CRC_OK;
    default:
      return VIDEO_CRC_ERR_BAD_PARAM;
  }
}

FRAMESIG_API void VideoCRCCheckerDestroy(VideoCRCCheckerHandle *handle) {
  framesig::CloseHandleFile(handle);
}

FRAMESIG_API void VideoCRCCheckerSetCRCCheckMode(VideoCRCCheckerHandle *handle, int32_t mode) {
  handle->checkMode = static_cast<uint32_t>(mode);
}

FRAMESIG_API void VideoCRCCheckerSetLogMask(int32_t mask) {
  framesig::SetLogMask(static_cast<uint32_t>(mask));
}

FRAMESIG_API uint32_t VideoCRCCheckerGetPrevCRC(VideoCRCCheckerHandle *handle) {
  return handle->prevCrc;
}

FRAMESIG_API uint32_t VideoCRCCheckerGetPrevMISR(VideoCRCCheckerHandle *handle) {
  return handle->prevRecord.fields[0].dpbLuma[0];
}

FRAMESIG_API int32_t VideoCRCGetCRCFileInfo(VideoCRCCheckerHandle *handle, const char **out,
                                            int32_t which) {
  if (handle->kind >= kKindCount || which < 0 || which >= kFileInfoSelectors) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  *out = kFileInfo[handle->kind][which];
  return VIDEO_CRC_OK;
}

}  // extern "C"
