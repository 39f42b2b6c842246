// What every CRC engine is: one signature, declared here once, and its entry
// in an engine table.
#ifndef FRAMESIG_CRC_ENGINE_CRC_ENGINE_H
#define FRAMESIG_CRC_ENGINE_CRC_ENGINE_H

#include <stdint.h>

#include "crc/engine/crc_region.h"

namespace framesig {

// Pushes the samples of region (rows and columns 0, 7, 14, ... below its
// size) through the register, which starts as startValue, with the byte
// table; returns the register complemented. The caller guarantees that every
// sampled byte is readable; an engine also reads bytes between two sampled
// bytes of one row, never any other byte. Every engine returns exactly what
// the generic engine returns.
using CrcEngineFunction = uint32_t(const uint32_t *table, uint32_t startValue, const uint8_t *plane,
                                   const CrcRegion &region);

struct CrcEngine {
  const char *name;
  // Whether the CPU the process runs on has the instructions the engine needs.
  bool (*available)();
  CrcEngineFunction *compute;
};

struct CrcEngineList {
  const CrcEngine *engines;
  uint32_t count;
};

// The byte-at-a-time table loop: runs everywhere, the reference for the others.
CrcEngineFunction ComputePlaneCRCGeneric;
extern const CrcEngine kGenericCrcEngine;

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_ENGINE_H
