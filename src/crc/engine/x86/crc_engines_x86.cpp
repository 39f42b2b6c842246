// The x86-64 engine table, preferred first.
#include "crc/engine/x86/crc_engines_x86.h"
#include "crc/engine/crc_dispatch.h"
#include "crc/engine/x86/cpu_features_x86.h"

namespace framesig {

namespace {

bool PclmulRuns() {
  const X86CpuFeatures cpu = DetectX86CpuFeatures();
  return cpu.pclmul && cpu.ssse3 && cpu.sse41;
}

// Includes the PCLMULQDQ test because the engine needs both instruction sets, and AVX2 alone does
// not promise carry-less products.
bool Avx2Runs() {
  const X86CpuFeatures cpu = DetectX86CpuFeatures();
  return PclmulRuns() && cpu.avx2;
}

bool VpclmulRuns() {
  const X86CpuFeatures cpu = DetectX86CpuFeatures();
  return Avx2Runs() && cpu.vpclmul;
}

// The tests nest: a CPU that passes one row's test also passes those of the rows below it, so the
// order alone puts the wider engine ahead.
const CrcEngine kX86Engines[] = {
    {"vpclmul", VpclmulRuns, ComputePlaneCRCVpclmul, ComputeFrameCRCVpclmul},
    {"avx2", Avx2Runs, ComputePlaneCRCAvx2, ComputeFrameCRCAvx2},
    {"pclmul", PclmulRuns, ComputePlaneCRCPclmul, ComputeFrameCRCPclmul},
};

}  // namespace

CrcEngineList ArchCrcEngines() {
  return {kX86Engines, sizeof kX86Engines / sizeof kX86Engines[0]};
}

}  // namespace framesig
