// Reading numbers from a reference stream exactly as formatted input does
// ("%llx", "%lld", "%*c"), without its cost per value: characters are taken
// straight from the stream's own buffer, and the one character read past a
// number is held until the next conversion or until the scanner goes, when
// it is put back. The stream is therefore left where formatted input would
// leave it, on a pipe as on a file, and never read further ahead.
#ifndef FRAMESIG_CORE_NUMBER_SCANNER_H
#define FRAMESIG_CORE_NUMBER_SCANNER_H

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

namespace framesig {

// How a conversion ended, as formatted input counts it.
enum class Scan {
  kNumber,    // converted
  kNoNumber,  // a character that cannot begin a number (a matching failure)
  kEnd,       // the stream ended before a number began (an input failure)
};

// A converted number: what strtoull (hexadecimal) or strtoll (decimal)
// makes of its text, saturated the same way, and the number of characters
// it took (sign, 0x and digits).
struct ScannedNumber {
  uint64_t value = 0;
  off_t length = 0;
};

class NumberScanner {
 public:
  // Takes the stream's lock for the scanner's lifetime.
  explicit NumberScanner(FILE *file);
  ~NumberScanner();
  NumberScanner(const NumberScanner &) = delete;
  NumberScanner &operator=(const NumberScanner &) = delete;

  // " %llx": white space, an optional sign, an optional 0x or 0X, hex digits
  // in either case.
  Scan Hex(ScannedNumber *number);
  // " %lld": white space, an optional sign, decimal digits.
  Scan Decimal(ScannedNumber *number);
  // "%*c": consumes one character, whatever it is; false at the end.
  bool SkipCharacter();

  // What feof would say between two formatted reads.
  bool AtEnd() const;

  // The number just converted ends the reference for every later read
  // (EndReferenceAtNumber).
  void EndAtNumber(const ScannedNumber &number);

 private:
  enum class Base { kDecimal, kHexadecimal };
  Scan Number(Base base, ScannedNumber *number);
  int Next();
  void PutBack();

  FILE *file_;
  int held_;  // the character read past the last number, EOF, or kNothingHeld
  bool endAtStart_;
};

}  // namespace framesig

#endif  // FRAMESIG_CORE_NUMBER_SCANNER_H
