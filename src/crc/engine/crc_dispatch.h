// The one dispatch point: the engine this process uses, chosen from the
// engines of the architecture the library is built for.
#ifndef FRAMESIG_CRC_ENGINE_CRC_DISPATCH_H
#define FRAMESIG_CRC_ENGINE_CRC_DISPATCH_H

#include <stdint.h>

#include "crc/engine/crc_engine.h"
#include "framesig.h"

namespace framesig {

// The architecture's engines, preferred first; empty in a portable build.
CrcEngineList ArchCrcEngines();

// The first available engine of ArchCrcEngines(), or the generic one; chosen
// once per process.
const CrcEngine *SelectedCrcEngine();

}  // namespace framesig

// The sampled CRC of one region (crc_engine.h) with handle->crcTable, by the
// selected engine.
uint32_t VideoCRCComputePlaneCRC(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                 const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                 uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                 uint32_t startCol);

#endif  // FRAMESIG_CRC_ENGINE_CRC_DISPATCH_H
