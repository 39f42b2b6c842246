// The x86-64 engines, reached through the engine table (crc_engines_x86.cpp).
#ifndef FRAMESIG_CRC_ENGINE_X86_CRC_ENGINES_X86_H
#define FRAMESIG_CRC_ENGINE_X86_CRC_ENGINES_X86_H

#include "crc/engine/crc_engine.h"

namespace framesig {

// Needs PCLMULQDQ, SSSE3 and SSE4.1.
CrcEngineFunction ComputePlaneCRCPclmul;
CrcFrameFunction ComputeFrameCRCPclmul;

// Needs AVX2 (with the operating system saving its registers) and PCLMULQDQ.
CrcEngineFunction ComputePlaneCRCAvx2;
CrcFrameFunction ComputeFrameCRCAvx2;

// Needs what the AVX2 engine needs, and VPCLMULQDQ.
CrcEngineFunction ComputePlaneCRCVpclmul;
CrcFrameFunction ComputeFrameCRCVpclmul;

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CRC_ENGINES_X86_H
