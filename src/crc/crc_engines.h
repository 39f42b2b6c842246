// The engines that compute the sampled CRC of one region, and their table.
//
// Every engine returns exactly what the byte-at-a-time loop returns for every
// region; they differ only in speed and in the instructions they need. The
// generic engine runs everywhere. Each architecture folder (x86/, arm/)
// contributes its own engines through ArchCrcEngines(); VideoCRCComputePlaneCRC
// (crc_engine.cpp) uses the first one that the CPU supports.
#ifndef FRAMESIG_CRC_CRC_ENGINES_H
#define FRAMESIG_CRC_CRC_ENGINES_H

#include <stdint.h>

#include "framesig.h"

namespace framesig {

// The signature of VideoCRCComputePlaneCRC, shared by every engine.
using PlaneCrcFunction = uint32_t (*)(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                      const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                      uint32_t regionWidth, uint32_t regionHeight,
                                      uint32_t startRow, uint32_t startCol);

struct CrcEngine {
  const char *name;
  // Whether the CPU the process runs on has the instructions the engine needs.
  bool (*available)();
  PlaneCrcFunction compute;
};

struct CrcEngineList {
  const CrcEngine *engines;
  uint32_t count;
};

// The byte-at-a-time table loop: the reference for every other engine.
uint32_t ComputePlaneCRCGeneric(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                uint32_t startCol);
extern const CrcEngine kGenericCrcEngine;

// The engines of the architecture the library is built for, preferred first.
// Defined in the architecture's folder; empty where the library has none.
CrcEngineList ArchCrcEngines();

// The engine VideoCRCComputePlaneCRC uses in this process: the first available
// engine of ArchCrcEngines(), or the generic one.
const CrcEngine *SelectedCrcEngine();

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_ENGINES_H
