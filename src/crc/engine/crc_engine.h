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

// One region of one plane.
struct CrcPlaneRegion {
  const uint8_t *plane;
  CrcRegion region;
};

// A frame is signed by three chained regions (Y, U, V): the first starts
// from 0, each later one from the result of the one before.
constexpr uint32_t kCrcFramePasses = 3;

// Returns what chaining compute over the three passes returns; an engine may
// read them in any order, and at once.
using CrcFrameFunction = uint32_t(const uint32_t *table,
                                  const CrcPlaneRegion (&passes)[kCrcFramePasses]);

struct CrcEngine {
  const char *name;
  // Whether the CPU the process runs on has the instructions the engine needs.
  bool (*available)();
  CrcEngineFunction *compute;
  CrcFrameFunction *computeFrame;
};

struct CrcEngineList {
  const CrcEngine *engines;
  uint32_t count;
};

// The byte-at-a-time table loop: runs everywhere, the reference for the others.
CrcEngineFunction ComputePlaneCRCGeneric;
// The three passes chained through ComputePlaneCRCGeneric.
CrcFrameFunction ComputeFrameCRCGeneric;
extern const CrcEngine kGenericCrcEngine;

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_ENGINE_H
