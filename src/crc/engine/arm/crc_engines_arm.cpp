// The 64-bit Arm engine table, preferred first.
#include "crc/engine/arm/crc_engines_arm.h"
#include "crc/engine/arm/cpu_features_arm.h"
#include "crc/engine/crc_dispatch.h"

namespace framesig {

namespace {

bool PmullRuns() {
  return DetectArmCpuFeatures().pmull;
}

bool Crc32Runs() {
  return DetectArmCpuFeatures().crc32;
}

// PMULL folds several products at once; CRC32 is one dependency chain.
const CrcEngine kArmEngines[] = {
    {"pmull", PmullRuns, ComputePlaneCRCPmull, ComputeFrameCRCPmull},
    {"crc32", Crc32Runs, ComputePlaneCRCArmCrc32, ComputeFrameCRCArmCrc32},
};

}  // namespace

CrcEngineList ArchCrcEngines() {
  return {kArmEngines, sizeof kArmEngines / sizeof kArmEngines[0]};
}

}  // namespace framesig
