#include "crc_reference.h"

namespace framesig {

static_assert(sizeof(unsigned int) == sizeof(uint32_t), "\"%x\" converts into a u32");

void WriteReferenceValue(FILE *file, uint32_t crc) {
  fprintf(file, "%08X\n", crc);
}

bool ReadReferenceValue(FILE *file, uint32_t *value) {
  unsigned int read = 0;
  if (fscanf(file, "%x", &read) != 1) {
    return false;
  }
  *value = read;
  return true;
}

void RewindReference(FILE *file) {
  fseeko(file, 0, SEEK_SET);
}

}  // namespace framesig
