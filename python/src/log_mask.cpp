#include "log_mask.h"

#include <dlfcn.h>

#include "framesig.h"

namespace framesig::python {

namespace {
// ANDROID_LOG_DEBUG of <android/log.h>.
constexpr int kDebugPriority = 3;
using SetMinimumPriority = int (*)(int);
}  // namespace

void SetLogMask(int32_t mask) {
  VideoCRCCheckerSetLogMask(mask);
  if ((static_cast<uint32_t>(mask) & (VIDEO_CRC_LOG_DEBUG | VIDEO_CRC_LOG_MISR_DUMP)) == 0) {
    return;
  }
  // Looked up at run time: older log libraries lack the function.
  void *symbol = dlsym(RTLD_DEFAULT, "__android_log_set_minimum_priority");
  if (symbol != nullptr) {
    reinterpret_cast<SetMinimumPriority>(symbol)(kDebugPriority);
  }
}

}  // namespace framesig::python
