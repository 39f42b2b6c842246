#include "crc_lookup.h"

#include "core/counter.h"
#include "crc_reference.h"

namespace framesig {

// The loops test the end-of-file indicator before each read and stop at the
// first read that converts nothing, so a token that is not a hexadecimal
// number ends them as the end of the file does. "Found" always means that a
// value equal to the CRC was read: no start value can pass for a match.

bool ReadEntry(FILE *file, ReferenceEntry *entry) {
  if (!ReadReferenceValue(file, &entry->value)) {
    return false;
  }
  entry->read = true;
  return true;
}

bool SearchReference(FILE *file, uint32_t crc, ReferenceEntry *entry) {
  RewindReference(file);
  while (!EntryMatches(*entry, crc) && feof(file) == 0) {
    if (!ReadEntry(file, entry)) {
      break;
    }
  }
  return EntryMatches(*entry, crc);
}

void PassRepeatedEntries(FILE *file, uint32_t repeated, ReferenceEntry *entry) {
  while (entry->value == repeated && feof(file) == 0) {
    if (!ReadEntry(file, entry)) {
      break;
    }
  }
}

bool FindAhead(FILE *file, uint32_t crc, uint32_t *position) {
  bool found = false;
  while (!found && feof(file) == 0) {
    *position = CountUp(*position);
    uint32_t value = 0;
    if (!ReadReferenceValue(file, &value)) {
      break;
    }
    found = value == crc;
  }
  return found;
}

uint32_t CountOccurrences(FILE *file, uint32_t value) {
  RewindReference(file);
  uint32_t count = 0;
  uint32_t read = 0;
  while (ReadReferenceValue(file, &read)) {
    if (read == value) {
      count = CountUp(count);
    }
    if (feof(file) != 0) {
      break;
    }
  }
  return count;
}

uint32_t CountRemainingValues(FILE *file, bool skipRepeats, uint32_t repeated) {
  uint32_t count = 0;
  uint32_t read = 0;
  while (feof(file) == 0 && ReadReferenceValue(file, &read)) {
    if (!(skipRepeats && read == repeated)) {
      count = CountUp(count);
    }
  }
  return count;
}

}  // namespace framesig
