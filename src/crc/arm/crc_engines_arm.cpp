// The 64-bit Arm engines and the CPU check that admits them: the kernel's
// hardware capability bits, which Android and Linux both provide.
#include <sys/auxv.h>

#include "crc/crc_engines.h"
#include "crc_engines_arm.h"

namespace framesig {

namespace {

// Bits of AT_HWCAP on arm64 (the kernel's uapi asm/hwcap.h).
constexpr unsigned long kHwcapPmull = 1ul << 4;
constexpr unsigned long kHwcapCrc32 = 1ul << 7;

bool HasHwcap(unsigned long bit) {
  return (getauxval(AT_HWCAP) & bit) != 0;
}

bool HasPmull() {
  return HasHwcap(kHwcapPmull);
}

bool HasCrc32() {
  return HasHwcap(kHwcapCrc32);
}

// PMULL folds several products at once; CRC32 is one dependency chain.
const CrcEngine kArmEngines[] = {
    {"pmull", HasPmull, ComputePlaneCRCPmull},
    {"crc32", HasCrc32, ComputePlaneCRCArmCrc32},
};

}  // namespace

CrcEngineList ArchCrcEngines() {
  return {kArmEngines, sizeof kArmEngines / sizeof kArmEngines[0]};
}

}  // namespace framesig
