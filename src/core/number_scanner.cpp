#include "number_scanner.h"

#include "reference_end.h"

namespace framesig {

namespace {

// held_ when no character is held; EOF is -1.
constexpr int kNothingHeld = -2;

constexpr uint8_t kNotADigit = 0xFF;
constexpr unsigned kDecimalRadix = 10;
constexpr unsigned kHexRadix = 16;
constexpr int kCharacters = 256;

// The C locale's classes, which are what formatted input uses for these
// characters in every locale the library runs in.
struct CharacterClasses {
  uint8_t digit[kCharacters];  // the digit's value, or kNotADigit
  bool space[kCharacters];
};

constexpr CharacterClasses MakeClasses() {
  CharacterClasses classes = {};
  for (int c = 0; c < kCharacters; ++c) {
    classes.digit[c] = kNotADigit;
  }
  for (int c = '0'; c <= '9'; ++c) {
    classes.digit[c] = static_cast<uint8_t>(c - '0');
  }
  for (int c = 0; c < 6; ++c) {
    classes.digit['a' + c] = static_cast<uint8_t>(10 + c);
    classes.digit['A' + c] = static_cast<uint8_t>(10 + c);
  }
  classes.space[' '] = true;
  classes.space['\t'] = true;
  classes.space['\n'] = true;
  classes.space['\v'] = true;
  classes.space['\f'] = true;
  classes.space['\r'] = true;
  return classes;
}

constexpr CharacterClasses kClasses = MakeClasses();

// c is a character (0 to 255) or EOF.
unsigned DigitValue(int c) {
  return c >= 0 ? kClasses.digit[c] : kNotADigit;
}

bool IsSpace(int c) {
  return c >= 0 && kClasses.space[c];
}

constexpr uint64_t kLargestUnsigned = UINT64_MAX;
constexpr uint64_t kLargestSigned = INT64_MAX;
constexpr uint64_t kSmallestSignedMagnitude = kLargestSigned + 1;

// strtoull: a negative number is negated in 64 bits; out of range saturates.
uint64_t AsUnsigned(uint64_t magnitude, bool negative, bool overflow) {
  if (overflow) {
    return kLargestUnsigned;
  }
  return negative ? 0 - magnitude : magnitude;
}

// strtoll, as the bits of its long long: out of range saturates at the end
// of the sign's side.
uint64_t AsSigned(uint64_t magnitude, bool negative, bool overflow) {
  if (!negative) {
    return overflow || magnitude > kLargestSigned ? kLargestSigned : magnitude;
  }
  if (overflow || magnitude > kSmallestSignedMagnitude) {
    return kSmallestSignedMagnitude;  // INT64_MIN
  }
  return 0 - magnitude;
}

}  // namespace

NumberScanner::NumberScanner(FILE *file) : file_(file), held_(kNothingHeld) {
  flockfile(file_);
}

NumberScanner::~NumberScanner() {
  PutBack();
  funlockfile(file_);
}

int NumberScanner::Next() {
  if (held_ != kNothingHeld) {
    const int c = held_;
    held_ = kNothingHeld;
    return c;
  }
  return getc_unlocked(file_);
}

void NumberScanner::PutBack() {
  // The held character is the last one the stream gave, so this only steps
  // back in the stream's buffer. An EOF needs nothing: the stream's
  // end-of-file indicator is already set, as formatted input leaves it.
  if (held_ >= 0) {
    ungetc(held_, file_);
  }
  held_ = kNothingHeld;
}

bool NumberScanner::AtEnd() const {
  if (held_ == kNothingHeld) {
    return feof(file_) != 0;
  }
  return held_ == EOF;
}

Scan NumberScanner::Number(Base base, ScannedNumber *number) {
  int c = Next();
  while (IsSpace(c)) {
    c = Next();
  }
  if (c == EOF) {
    held_ = EOF;
    return Scan::kEnd;
  }
  const unsigned radix = base == Base::kHexadecimal ? kHexRadix : kDecimalRadix;
  off_t length = 0;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    ++length;
    c = Next();
  }
  bool digits = false;
  if (c == '0') {
    // A leading 0 is a digit even when the 0x after it is all there is.
    digits = true;
    ++length;
    c = Next();
    if (base == Base::kHexadecimal && (c == 'x' || c == 'X')) {
      ++length;
      c = Next();
    }
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  for (unsigned digit = DigitValue(c); digit < radix; digit = DigitValue(c)) {
    digits = true;
    ++length;
    overflow = overflow || magnitude > (kLargestUnsigned - digit) / radix;
    magnitude = magnitude * radix + digit;
    c = Next();
  }
  held_ = c;
  if (!digits) {
    return Scan::kNoNumber;  // a sign that was taken stays taken
  }
  number->length = length;
  number->value = base == Base::kHexadecimal ? AsUnsigned(magnitude, negative, overflow)
                                             : AsSigned(magnitude, negative, overflow);
  return Scan::kNumber;
}

Scan NumberScanner::Hex(ScannedNumber *number) {
  return Number(Base::kHexadecimal, number);
}

Scan NumberScanner::Decimal(ScannedNumber *number) {
  return Number(Base::kDecimal, number);
}

bool NumberScanner::SkipCharacter() {
  const int c = Next();
  if (c == EOF) {
    held_ = EOF;
    return false;
  }
  return true;
}

void NumberScanner::EndAtNumber(const ScannedNumber &number) {
  PutBack();
  EndReferenceAtNumber(file_, number.length);
}

}  // namespace framesig
