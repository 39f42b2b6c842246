// Reading numbers from a reference stream exactly as formatted input does
// ("%llx", "%lld", "%*c"), without its cost per value.
//
// A regular file scanned through (a search, a count) is read ahead in blocks
// into a buffer on the stack, parsed there, and moved back to the character
// after the last one formatted input would have taken when the scanner goes.
// A scanner of a value or two, and any other stream (a pipe, a device),
// which cannot take read-ahead back, read one character at a time from the
// stream's own buffer: a sequential check then costs no system call per frame
// beyond the stream's refills, with the one character read past a number put back
// as formatted input does. Either way the stream is left exactly where, and
// with the end-of-file indicator as, formatted input would leave it.
#ifndef FRAMESIG_CORE_NUMBER_SCANNER_H
#define FRAMESIG_CORE_NUMBER_SCANNER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include "number_text.h"

namespace framesig {

// How a conversion ended, as formatted input counts it.
enum class Scan {
  kNumber,    // converted
  kNoNumber,  // a character that cannot begin a number (a matching failure)
  kEnd,       // the stream ended before a number began (an input failure)
};

// A converted number: what strtoull (hexadecimal) or strtoll (decimal)
// makes of its text, saturated the same way, and the number of characters
// it took (sign, 0x and digits). Filled only by a conversion that returns
// kNumber; no initialisers, since a line's readers keep twelve of them.
struct ScannedNumber {
  uint64_t value;
  off_t length;
};

// How much a scanner is going to read.
enum class ScanSpan {
  kFew,      // a value or two: through the stream's buffer
  kThrough,  // on through the file: in blocks of its own, where it can
};

// Nothing else may read or move the stream while a scanner lives.
class NumberScanner {
 public:
  // Takes the stream's lock for the scanner's lifetime.
  explicit NumberScanner(FILE *file, ScanSpan span = ScanSpan::kThrough);
  ~NumberScanner();
  NumberScanner(const NumberScanner &) = delete;
  NumberScanner &operator=(const NumberScanner &) = delete;

  // " %llx": white space, an optional sign, an optional 0x or 0X, hex digits
  // in either case.
  Scan Hex(ScannedNumber *number);
  // " %lld": white space, an optional sign, decimal digits.
  Scan Decimal(ScannedNumber *number);
  // count times "%*c" and then " %llx" where hex[i] is set, " %lld" where
  // not, and a closing "%*c" when every number was converted: the
  // conversions of one formatted read. Returns how many numbers it
  // converted into numbers[].
  int SkippedNumbers(const bool *hex, int count, ScannedNumber *numbers);

  // What feof would say between two formatted reads.
  bool AtEnd() const { return held_ < 0 && endSeen_; }

  // The offset formatted input would be at now, or -1 where the stream
  // cannot tell its position (a pipe).
  off_t Position() const;

  // The number just converted ends the reference for every later read
  // (EndReferenceAtNumber).
  void EndAtNumber(const ScannedNumber &number);

 private:
  static constexpr size_t kBlockSize = 1024;
  // held_ when no character is held; EOF is -1.
  static constexpr int kNothingHeld = -2;
  class Cursor;

  template <unsigned Radix>
  Scan Number(ScannedNumber *number);
  // The conversion itself, from *pending (the first character not yet
  // taken) on; leaves *pending at the first character after the number.
  template <unsigned Radix>
  static Scan Parse(Cursor &cursor, int *pending, ScannedNumber *number);
  // The held character, or else the next one from the cursor.
  int Next(Cursor &cursor);
  // c was read past the last conversion.
  void Hold(int c) {
    held_ = c;
    endSeen_ = c == EOF;
  }
  // Reads the next block (the next character, one at a time) and returns
  // its first character, or EOF.
  int Refill();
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

// The characters come through a cursor kept in registers: within the block
// straight from it, and from Refill where it runs out (always, for a stream
// read one character at a time, whose block stays empty).
class NumberScanner::Cursor {
 public:
  explicit Cursor(NumberScanner &scanner)
      : scanner_(scanner),
        next_(scanner.block_ + scanner.used_),
        end_(scanner.block_ + scanner.filled_) {}
  ~Cursor() { scanner_.used_ = static_cast<size_t>(next_ - scanner_.block_); }
  Cursor(const Cursor &) = delete;
  Cursor &operator=(const Cursor &) = delete;

  __attribute__((always_inline)) int Get() {
    if (next_ < end_) {
      return *next_++;
    }
    scanner_.used_ = static_cast<size_t>(next_ - scanner_.block_);
    const int c = scanner_.Refill();
    next_ = scanner_.block_ + scanner_.used_;
    end_ = scanner_.block_ + scanner_.filled_;
    return c;
  }

 private:
  NumberScanner &scanner_;
  const unsigned char *next_;
  const unsigned char *end_;
};

inline int NumberScanner::Next(Cursor &cursor) {
  const int held = held_;
  held_ = kNothingHeld;
  return held != kNothingHeld ? held : cursor.Get();
}

// Inlined into its callers, so that the cursor stays in registers: through
// a reference it would go to memory and back for every character.
template <unsigned Radix>
__attribute__((always_inline)) inline Scan NumberScanner::Parse(Cursor &cursor, int *pending,
                                                                ScannedNumber *number) {
  int c = *pending;
  while (number_text::IsSpace(c)) {
    c = cursor.Get();
  }
  *pending = c;
  if (c == EOF) {
    return Scan::kEnd;
  }
  off_t length = 0;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    ++length;
    c = cursor.Get();
  }
  bool zero = false;
  if (c == '0') {
    // A leading 0 is a digit even when the 0x after it is all there is.
    zero = true;
    ++length;
    c = cursor.Get();
    if (Radix == number_text::kHexRadix && (c == 'x' || c == 'X')) {
      ++length;
      c = cursor.Get();
    }
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  const off_t beforeDigits = length;
  for (unsigned digit = number_text::DigitValue(c); digit < Radix;
       digit = number_text::DigitValue(c)) {
    ++length;
    constexpr uint64_t kLastSafe = number_text::kLargestUnsigned / Radix;
    overflow |= magnitude > kLastSafe ||
                (magnitude == kLastSafe && digit > number_text::kLargestUnsigned % Radix);
    magnitude = magnitude * Radix + digit;
    c = cursor.Get();
  }
  *pending = c;
  if (!zero && length == beforeDigits) {
    return Scan::kNoNumber;  // a sign that was taken stays taken
  }
  number->length = length;
  number->value = Radix == number_text::kHexRadix
                      ? number_text::AsUnsigned(magnitude, negative, overflow)
                      : number_text::AsSigned(magnitude, negative, overflow);
  return Scan::kNumber;
}

template <unsigned Radix>
inline Scan NumberScanner::Number(ScannedNumber *number) {
  Cursor cursor(*this);
  int c = Next(cursor);
  const Scan scan = Parse<Radix>(cursor, &c, number);
  Hold(c);
  return scan;
}

inline int NumberScanner::SkippedNumbers(const bool *hex, int count, ScannedNumber *numbers) {
  Cursor cursor(*this);
  int c = Next(cursor);
  int converted = 0;
  for (; converted < count; ++converted) {
    // "%*c" takes c, whatever it is; the number begins after it.
    if (c == EOF) {
      break;
    }
    c = cursor.Get();
    ScannedNumber &number = numbers[converted];
    const Scan scan = hex[converted] ? Parse<number_text::kHexRadix>(cursor, &c, &number)
                                     : Parse<number_text::kDecimalRadix>(cursor, &c, &number);
    if (scan != Scan::kNumber) {
      break;
    }
  }
  if (converted == count && c != EOF) {
    // The closing "%*c" takes c and reads nothing further.
    held_ = kNothingHeld;
    endSeen_ = false;
    return converted;
  }
  Hold(c);
  return converted;
}

inline Scan NumberScanner::Hex(ScannedNumber *number) {
  return Number<number_text::kHexRadix>(number);
}

inline Scan NumberScanner::Decimal(ScannedNumber *number) {
  return Number<number_text::kDecimalRadix>(number);
}

}  // namespace framesig

#endif  // FRAMESIG_CORE_NUMBER_SCANNER_H
