// The CRC reference file: one CRC per line as eight upper-case hexadecimal
// digits ("%08X\n"), no header, in display order.
//
// Every reader takes the values back one by one as "%x" converts them:
// white space (blanks, tabs, line ends, carriage returns) is skipped, digits
// may be in either case, with or without leading zeros, a sign or a 0x
// prefix, several to a line. The first token that is not a hexadecimal
// number ends the reference, as the end of the file does.
#ifndef FRAMESIG_CRC_CRC_REFERENCE_H
#define FRAMESIG_CRC_CRC_REFERENCE_H

#include <stdint.h>
#include <stdio.h>

#include "core/number_scanner.h"

namespace framesig {

// Appends one recorded CRC line at the stream's position.
void WriteReferenceValue(FILE *file, uint32_t crc);

// Reads a reference's values one after another from the stream's position,
// holding the stream while it lives (a search reads thousands). Nothing else
// may read or move the stream meanwhile.
class ReferenceReader {
 public:
  explicit ReferenceReader(FILE *file, ScanSpan span = ScanSpan::kThrough) : scanner_(file, span) {}

  // Reads the next value into *value; false (and *value untouched) when no
  // value could be converted: the end of the file, a token that is not a
  // hexadecimal number, or a number beyond 32 bits (which ends the reference
  // for every later read too, on a pipe as on a file).
  bool Read(uint32_t *value);

  // Whether a read has met the end of the file (the stream's end-of-file
  // indicator between two reads).
  bool AtEnd() const { return scanner_.AtEnd(); }

 private:
  NumberScanner scanner_;
};

// One value, as ReferenceReader::Read.
bool ReadReferenceValue(FILE *file, uint32_t *value);

// Moves to the start of the reference, clearing the end-of-file indicator.
void RewindReference(FILE *file);

}  // namespace framesig

#endif  // FRAMESIG_CRC_CRC_REFERENCE_H
