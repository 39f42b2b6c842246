// Handle initialisation and the small entry points that set or read a field.
#include <string.h>

#include "core/kind.h"
#include "core/log.h"
#include "core/output.h"
#include "framesig.h"

int32_t CRCMetaInterlaceType = 0;

extern "C" {

FRAMESIG_API int32_t VideoCRCCheckerInit(VideoCRCCheckerHandle *handle, uint32_t generate,
                                         uint32_t kind) {
  if (handle == nullptr) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  // Wipes fields set earlier, so a client fills in fileName and outputDir after this call. A
  // stream still bound to the handle would be lost unclosed: destroy it first.
  memset(handle, 0, sizeof *handle);
  handle->ops.configure = VideoCRCCheckerConfigure;
  handle->ops.destroy = VideoCRCCheckerDestroy;
  handle->ops.setCheckMode = VideoCRCCheckerSetCRCCheckMode;
  handle->ops.setLogMask = VideoCRCCheckerSetLogMask;
  handle->kind = kind;
  handle->generate = generate;
  const framesig::KindHooks &hooks = framesig::KindHooksOf(kind);
  handle->kindTag = hooks.kindTag;
  // A kind without an init hook is refused, but only after the four common entry points are set,
  // so ops.destroy can still be called.
  if (hooks.init == nullptr) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  hooks.init(handle);
  return VIDEO_CRC_OK;
}

// Closes the bound file only; the handle's memory stays the client's.
FRAMESIG_API void VideoCRCCheckerDestroy(VideoCRCCheckerHandle *handle) {
  framesig::CloseHandleFile(handle);
}

FRAMESIG_API void VideoCRCCheckerSetCRCCheckMode(VideoCRCCheckerHandle *handle, int32_t mode) {
  handle->checkMode = static_cast<uint32_t>(mode);
}

FRAMESIG_API void VideoCRCCheckerSetLogMask(int32_t mask) {
  framesig::SetLogMask(static_cast<uint32_t>(mask));
}

FRAMESIG_API int32_t VideoCRCGetCRCFileInfo(VideoCRCCheckerHandle *handle, const char **out,
                                            int32_t which) {
  // Checked before indexing the kind's texts. *out is written only on success, so after an error
  // it holds its former value.
  if (which < 0 || which >= framesig::kFileInfoSelectors) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  const char *text = framesig::KindHooksOf(handle->kind).fileInfo[which];
  if (text == nullptr) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  *out = text;
  return VIDEO_CRC_OK;
}

}  // extern "C"
