#include "crc/engine/x86/cpu_features_x86.h"

#include <cpuid.h>

namespace framesig {

namespace {
constexpr unsigned kFeatureLeaf = 1;
}  // namespace

X86CpuFeatures DetectX86CpuFeatures() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(kFeatureLeaf, &eax, &ebx, &ecx, &edx) == 0) {
    return {};
  }
  return {(ecx & bit_PCLMUL) != 0, (ecx & bit_SSSE3) != 0, (ecx & bit_SSE4_1) != 0};
}

}  // namespace framesig
