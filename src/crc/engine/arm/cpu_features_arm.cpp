#include "crc/engine/arm/cpu_features_arm.h"

#include <sys/auxv.h>

namespace framesig {

namespace {
// Bits of AT_HWCAP on arm64 (the kernel's uapi asm/hwcap.h).
constexpr unsigned long kHwcapPmull = 1ul << 4;
constexpr unsigned long kHwcapCrc32 = 1ul << 7;
}  // namespace

ArmCpuFeatures DetectArmCpuFeatures() {
  const unsigned long hwcap = getauxval(AT_HWCAP);
  return {(hwcap & kHwcapPmull) != 0, (hwcap & kHwcapCrc32) != 0};
}

}  // namespace framesig
