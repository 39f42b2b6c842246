// The MISR kind's hooks for the core (core/kind.h).
#ifndef FRAMESIG_MISR_MISR_KIND_H
#define FRAMESIG_MISR_MISR_KIND_H

#include <stdint.h>
#include <stdio.h>

#include "core/kind.h"

namespace framesig {

extern const KindHooks kMisrKindHooks;

// Leaves a reference at its first data line, where the MISR readers start.
int32_t MisrReferenceOpened(FILE *file);

}  // namespace framesig

#endif  // FRAMESIG_MISR_MISR_KIND_H
