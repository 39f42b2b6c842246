// The CRC kind's hooks for the core (core/kind.h).
#ifndef FRAMESIG_CRC_CRC_KIND_H
#define FRAMESIG_CRC_CRC_KIND_H

#include "core/kind.h"

namespace framesig {

extern const KindHooks kCrcKindHooks;

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_KIND_H
