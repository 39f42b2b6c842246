#include "crc_reference.h"

#include "core/reference_end.h"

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
  // a corrupted entry match a frame. %n counts the characters taken, so that
  // such a number can be put back without asking the stream its position.
  int blanks = 0;
  int taken = 0;
  unsigned long long read = 0;
  if (fscanf(file, " %n%llx%n", &blanks, &read, &taken) != 1) {
    return false;
  }
  if (read > kLargestCrc) {
    // Not a CRC: like a token that is not a hexadecimal number, it ends the
    // reference for every reader.
    EndReferenceAtNumber(file, taken - blanks);
    return false;
  }
  *value = static_cast<uint32_t>(read);
  return true;
}

void RewindReference(FILE *file) {
  fseeko(file, 0, SEEK_SET);
}

}  // namespace framesig
