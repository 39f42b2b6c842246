// Reading numbers from a reference stream exactly as formatted input does
// ("%llx", "%lld", "%*c"), without its cost per value.
//
// A regular file is read ahead in blocks into a buffer on the stack, parsed
// there, and moved back to the character after the last one formatted input
// would have taken when the scanner goes. Any other stream (a pipe, a
// device) cannot take read-ahead back, so it is read one character at a time
// from its own buffer, with the one character read past a number put back
// as formatted input does. Either way the stream is left exactly where, and
// with the end-of-file indicator as, formatted input would leave it.
#ifndef FRAMESIG_CORE_NUMBER_SCANNER_H
#define FRAMESIG_CORE_NUMBER_SCANNER_H

#include <stddef.h>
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

// Nothing else may read or move the stream while a scanner lives.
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
  bool SkipCharacter() {
    const int c = Next();
    endSeen_ = c == EOF;
    held_ = c == EOF ? EOF : kNothingHeld_;
    return c != EOF;
  }

  // What feof would say between two formatted reads.
  bool AtEnd() const;

  // The offset formatted input would be at now, or -1 where the stream
  // cannot tell its position (a pipe).
  off_t Position() const;

  // The number just converted ends the reference for every later read
  // (EndReferenceAtNumber).
  void EndAtNumber(const ScannedNumber &number);

 private:
  static constexpr size_t kBlockSize = 1024;
  // held_ when no character is held; EOF is -1.
  static constexpr int kNothingHeld_ = -2;
  class Cursor;

  template <unsigned Radix>
  Scan Number(ScannedNumber *number);
  // The next character of the stream, past any held one.
  int Get() { return used_ < filled_ ? block_[used_++] : Refill(); }
  // Reads the next block (the next character, one at a time) and returns
  // its first character, or EOF.
  int Refill();
  // The held character, or else the next one.
  int Next() {
    const int held = held_;
    held_ = kNothingHeld_;
    return held != kNothingHeld_ ? held : Get();
  }
  // Gives the stream back, at Position().
  void Settle();

  FILE *file_;
  bool blocks_;       // a regular file, read ahead in blocks
  off_t blockStart_;  // the file offset of block_[0]
  size_t used_ = 0;
  size_t filled_ = 0;
  int held_;      // the character read past the last number, EOF, or none
  bool endSeen_;  // the last character asked for was EOF
  unsigned char block_[kBlockSize];
};

}  // namespace framesig

#endif  // FRAMESIG_CORE_NUMBER_SCANNER_H
