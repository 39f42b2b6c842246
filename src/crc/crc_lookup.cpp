#include "crc_lookup.h"

#include "core/counter.h"
#include "crc_reference.h"

namespace framesig {

// The loops test the end-of-file indicator before each read and stop at the
// first read that converts nothing, so a token that is not a hexadecimal
// number ends them as the end of the file does. "Found" always means that a
// value equal to the CRC was read: no start value can pass for a match. Each
// loop reads through one ReferenceReader, which is what makes a whole-file
// search cheap; the rewinds come before it.

namespace {

bool ReadInto(ReferenceReader &reader, ReferenceEntry *entry) {
  if (!reader.Read(&entry->value)) {
    return false;
  }
  entry->read = true;
  return true;
}

}  // namespace

bool ReadEntry(FILE *file, ReferenceEntry *entry) {
  ReferenceReader reader(file, ScanSpan::kFew);
  return ReadInto(reader, entry);
}

bool SearchReference(FILE *file, uint32_t crc, ReferenceEntry *entry) {
  RewindReference(file);
  ReferenceReader reader(file);
  while (!EntryMatches(*entry, crc) && !reader.AtEnd()) {
    if (!ReadInto(reader, entry)) {
      break;
    }
  }
  return EntryMatches(*entry, crc);
}

void PassRepeatedEntries(FILE *file, uint32_t repeated, ReferenceEntry *entry) {
  ReferenceReader reader(file, ScanSpan::kFew);
  while (entry->value == repeated && !reader.AtEnd()) {
    if (!ReadInto(reader, entry)) {
      break;
    }
  }
}

bool FindAhead(FILE *file, uint32_t crc, uint32_t *position) {
  ReferenceReader reader(file);
  bool found = false;
  while (!found && !reader.AtEnd()) {
    *position = CountUp(*position);
    uint32_t value = 0;
    if (!reader.Read(&value)) {
      break;
    }
    found = value == crc;
  }
  return found;
}

uint32_t CountOccurrences(FILE *file, uint32_t value) {
  RewindReference(file);
  ReferenceReader reader(file);
  uint32_t count = 0;
  uint32_t read = 0;
  while (reader.Read(&read)) {
    if (read == value) {
      count = CountUp(count);
    }
    if (reader.AtEnd()) {
      break;
    }
  }
  return count;
}

uint32_t CountRemainingValues(FILE *file, bool skipRepeats, uint32_t repeated) {
  ReferenceReader reader(file);
  uint32_t count = 0;
  uint32_t read = 0;
  while (!reader.AtEnd() && reader.Read(&read)) {
    if (!(skipRepeats && read == repeated)) {
      count = CountUp(count);
    }
  }
  return count;
}

}  // namespace framesig
