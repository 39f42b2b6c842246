// The 64-bit Arm engines, reached through the engine table (crc_engines_arm.cpp).
#ifndef FRAMESIG_CRC_ENGINE_ARM_CRC_ENGINES_ARM_H
#define FRAMESIG_CRC_ENGINE_ARM_CRC_ENGINES_ARM_H

#include "crc/engine/crc_engine.h"

namespace framesig {

// Folds with PMULL (64 x 64-bit polynomial multiply, the AES extension).
CrcEngineFunction ComputePlaneCRCPmull;
CrcFrameFunction ComputeFrameCRCPmull;

// Runs the ARMv8 CRC32 instructions on bit-reversed data and state.
CrcEngineFunction ComputePlaneCRCArmCrc32;
CrcFrameFunction ComputeFrameCRCArmCrc32;

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_ARM_CRC_ENGINES_ARM_H
