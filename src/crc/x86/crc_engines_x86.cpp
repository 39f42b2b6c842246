// The x86-64 engines and the CPU check that admits them.
#include <cpuid.h>

#include "crc/crc_engines.h"
#include "crc_engines_x86.h"

namespace framesig {

namespace {

constexpr unsigned kFeatureLeaf = 1;

bool HasPclmul() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(kFeatureLeaf, &eax, &ebx, &ecx, &edx) == 0) {
    return false;
  }
  const unsigned needed = bit_PCLMUL | bit_SSSE3 | bit_SSE4_1;
  return (ecx & needed) == needed;
}

const CrcEngine kX86Engines[] = {
    {"pclmul", HasPclmul, ComputePlaneCRCPclmul},
};

}  // namespace

CrcEngineList ArchCrcEngines() {
  return {kX86Engines, sizeof kX86Engines / sizeof kX86Engines[0]};
}

}  // namespace framesig
