// Architectures without engines of their own use only the generic engine.
#include "crc_engines.h"

namespace framesig {

CrcEngineList ArchCrcEngines() {
  return {nullptr, 0};
}

}  // namespace framesig
