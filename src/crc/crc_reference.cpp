#include "crc_reference.h"

namespace framesig {

namespace {
constexpr unsigned long long kLargestCrc = 0xFFFFFFFFull;
}  // namespace

void WriteReferenceValue(FILE *file, uint32_t crc) {
  fprintf(file, "%08X\n", crc);
}

bool ReadReferenceValue(FILE *file, uint32_t *value) {
  // Read 64 bits wide: converting a number that does not fit its target is
  // undefined, and a value beyond 32 bits taken as its low 32 bits would let
  // a corrupted entry match a frame.
  fpos_t start;
  const bool haveStart = fgetpos(file, &start) == 0;
  unsigned long long read = 0;
  if (fscanf(file, "%llx", &read) != 1) {
    return false;
  }
  if (read > kLargestCrc) {
    // Not a CRC: like a token that is not a hexadecimal number, it ends the
    // reference for every reader, so the position is put back before it.
    if (haveStart) {
      fsetpos(file, &start);
    }
    return false;
  }
  *value = static_cast<uint32_t>(read);
  return true;
}

void RewindReference(FILE *file) {
  fseeko(file, 0, SEEK_SET);
}

}  // namespace framesig
