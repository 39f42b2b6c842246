// A build without SIMD engines, or for an architecture that has none, runs
// the generic engine only.
#include "crc/engine/crc_dispatch.h"

namespace framesig {

CrcEngineList ArchCrcEngines() {
  return {nullptr, 0};
}

}  // namespace framesig
