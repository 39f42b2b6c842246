// Telling a duplicate frame from a reordered one after a sequential mismatch.
#ifndef FRAMESIG_CRC_CRC_CLASSIFY_H
#define FRAMESIG_CRC_CRC_CLASSIFY_H

#include <stdint.h>
#include <stdio.h>

namespace framesig {

struct MismatchClass {
  // VIDEO_CRC_OK (crc is not further on: a plain mismatch), VIDEO_CRC_ERR_REORDER,
  // or VIDEO_CRC_ERR_DUPLICATE when prevCrc occurs twice or more in the reference.
  int32_t status;
  uint32_t duplicateCount;  // prevCrc's occurrences, for a duplicate
};

// crc differs from the entry at frameCount: looks for it further on, reading
// the reference to where the search stopped (normally its end), and logs a
// duplicate or reorder.
MismatchClass ClassifyMismatch(FILE *file, uint32_t frameCount, uint32_t prevCrc,
                               const uint8_t *frame, uint32_t crc);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_CLASSIFY_H
