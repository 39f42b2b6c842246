// What the core asks of a signature kind. Each kind fills one KindHooks
// (crc/crc_kind.cpp, misr/misr_kind.cpp); kinds.cpp finds them by number.
#ifndef FRAMESIG_CORE_KIND_H
#define FRAMESIG_CORE_KIND_H

#include <stdint.h>
#include <stdio.h>

#include "framesig.h"

namespace framesig {

// VIDEO_CRC_INFO_EXTENSION and VIDEO_CRC_INFO_KIND_NAME.
constexpr int32_t kFileInfoSelectors = 2;

struct KindHooks {
  const char *kindTag;
  // VideoCRCGetCRCFileInfo's texts, by selector; null where Init refuses the kind.
  const char *fileInfo[kFileInfoSelectors];
  // Fills the kind's fields and entry-point slots of a cleared handle; null
  // where Init refuses the kind.
  void (*init)(VideoCRCCheckerHandle *handle);
  // Prepares a new output file opened at path; null when there is nothing to do.
  void (*outputOpened)(FILE *file, const char *path);
  // Prepares an opened reference for the readers; returns Configure's status.
  int32_t (*referenceOpened)(FILE *file);
};

// The hooks of kind; every number has some, those of a refused kind included.
const KindHooks &KindHooksOf(uint32_t kind);

}  // namespace framesig

#endif  // FRAMESIG_CORE_KIND_H
