#include "crc/engine/x86/cpu_features_x86.h"

#include <cpuid.h>
#include <stdint.h>

namespace framesig {

namespace {

constexpr unsigned kFeatureLeaf = 1;
constexpr unsigned kExtendedFeatureLeaf = 7;
// XCR0: the register state the operating system saves, SSE (bit 1) and the
// upper halves of the 256-bit registers (bit 2).
constexpr uint64_t kSseAndYmmState = 0x6;

// XCR0, read without the xsave target so that this unit builds for any x86-64.
uint64_t ReadXcr0() {
  uint32_t low = 0;
  uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t{high} << 32) | low;
}

struct Avx2Features {
  bool avx2;
  bool vpclmul;
};

Avx2Features DetectAvx2(unsigned leaf1Ecx) {
  // XGETBV may only run when OSXSAVE says the operating system enabled it.
  if ((leaf1Ecx & bit_OSXSAVE) == 0 || (leaf1Ecx & bit_AVX) == 0) {
    return {};
  }
  if ((ReadXcr0() & kSseAndYmmState) != kSseAndYmmState) {
    return {};
  }
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid_count(kExtendedFeatureLeaf, 0, &eax, &ebx, &ecx, &edx) == 0) {
    return {};
  }
  const bool avx2 = (ebx & bit_AVX2) != 0;
  return {avx2, avx2 && (ecx & bit_VPCLMULQDQ) != 0};
}

}  // namespace

X86CpuFeatures DetectX86CpuFeatures() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(kFeatureLeaf, &eax, &ebx, &ecx, &edx) == 0) {
    return {};
  }
  const Avx2Features avx2 = DetectAvx2(ecx);
  return {(ecx & bit_PCLMUL) != 0, (ecx & bit_SSSE3) != 0, (ecx & bit_SSE4_1) != 0, avx2.avx2,
          avx2.vpclmul};
}

}  // namespace framesig
