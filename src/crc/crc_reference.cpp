#include "crc_reference.h"

namespace framesig {

namespace {
constexpr uint64_t kLargestCrc = 0xFFFFFFFFu;
}  // namespace

void WriteReferenceValue(FILE *file, uint32_t crc) {
  fprintf(file, "%08X\n", crc);
}

bool ReferenceReader::Read(uint32_t *value) {
  ScannedNumber number = {};
  if (scanner_.Hex(&number) != Scan::kNumber) {
    return false;
  }
  // A value beyond 32 bits taken as its low 32 bits would let a corrupted
  // entry match a frame. Like a token that is not a hexadecimal number, it
  // ends the reference for every reader.
  if (number.value > kLargestCrc) {
    scanner_.EndAtNumber(number);
    return false;
  }
  *value = static_cast<uint32_t>(number.value);
  return true;
}

bool ReadReferenceValue(FILE *file, uint32_t *value) {
  ReferenceReader reader(file, ScanSpan::kFew);
  return reader.Read(value);
}

void RewindReference(FILE *file) {
  fseeko(file, 0, SEEK_SET);
}

}  // namespace framesig
