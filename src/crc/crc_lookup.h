// Walking the CRC reference file: the search, passing over repeated entries,
// the look-ahead of a mismatch and the counts. All read values with
// ReadReferenceValue and stop at the end of the file or at the first token
// that is not a hexadecimal number.
#ifndef FRAMESIG_CRC_CRC_LOOKUP_H
#define FRAMESIG_CRC_CRC_LOOKUP_H

#include <stdint.h>
#include <stdio.h>

namespace framesig {

// The reference value a comparison works on: the last value read, or, while
// none could be read, kUnreadReference, which the mismatch message shows. An
// unread value equals no CRC, whatever its bits.
constexpr uint32_t kUnreadReference = 0x00FFFFFFu;

struct ReferenceEntry {
  uint32_t value = kUnreadReference;
  bool read = false;
};

// Reads the next value into *entry; false (entry unchanged) when none could
// be converted.
bool ReadEntry(FILE *file, ReferenceEntry *entry);

// Whether the entry was read and holds crc.
inline bool EntryMatches(const ReferenceEntry &entry, uint32_t crc) {
  return entry.read && entry.value == crc;
}

// Reads the reference from its start until a value equals crc; *entry holds
// the last value read. Returns whether crc was found; the file is left just
// behind it, or where reading stopped.
bool SearchReference(FILE *file, uint32_t crc, ReferenceEntry *entry);

// entry->value repeats the previous frame's CRC: reads on while it does.
// entry is left at the first different value, or at the repeat when reading
// stopped.
void PassRepeatedEntries(FILE *file, uint32_t repeated, ReferenceEntry *entry);

// Reads on from the current position looking for crc, adding one to
// *position for every read attempted. Returns whether crc was found; the
// file is left just behind it, or where reading stopped.
bool FindAhead(FILE *file, uint32_t crc, uint32_t *position);

// How many values of the whole reference equal value; leaves the file where
// reading stopped, normally at its end.
uint32_t CountOccurrences(FILE *file, uint32_t value);

// How many values lie from the current position on; with skipRepeats, those
// equal to repeated are left out wherever they stand. Leaves the file where
// reading stopped.
uint32_t CountRemainingValues(FILE *file, bool skipRepeats, uint32_t repeated);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_LOOKUP_H
