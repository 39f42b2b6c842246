// The text of a number as formatted input reads it: which characters are
// white space and digits, and what strtoull and strtoll make of a magnitude.
#ifndef FRAMESIG_CORE_NUMBER_TEXT_H
#define FRAMESIG_CORE_NUMBER_TEXT_H

#include <stdint.h>

namespace framesig {
namespace number_text {

inline constexpr uint8_t kNotADigit = 0xFF;
inline constexpr unsigned kDecimalRadix = 10;
inline constexpr unsigned kHexRadix = 16;
inline constexpr int kCharacters = 256;
inline constexpr int kHexLetters = 6;  // a to f, worth 10 to 15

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
  for (int c = 0; c < kHexLetters; ++c) {
    classes.digit['a' + c] = static_cast<uint8_t>(kDecimalRadix + c);
    classes.digit['A' + c] = static_cast<uint8_t>(kDecimalRadix + c);
  }
  classes.space[static_cast<unsigned char>(' ')] = true;
  classes.space[static_cast<unsigned char>('\t')] = true;
  classes.space[static_cast<unsigned char>('\n')] = true;
  classes.space[static_cast<unsigned char>('\v')] = true;
  classes.space[static_cast<unsigned char>('\f')] = true;
  classes.space[static_cast<unsigned char>('\r')] = true;
  return classes;
}

inline constexpr CharacterClasses kClasses = MakeClasses();

// c is a character (0 to 255) or EOF.
inline unsigned DigitValue(int c) {
  return c >= 0 ? kClasses.digit[c] : kNotADigit;
}

inline bool IsSpace(int c) {
  return c >= 0 && kClasses.space[c];
}

inline constexpr uint64_t kLargestUnsigned = UINT64_MAX;
inline constexpr uint64_t kLargestSigned = INT64_MAX;
inline constexpr uint64_t kSmallestSignedMagnitude = kLargestSigned + 1;

// strtoull: a negative number is negated in 64 bits; out of range saturates.
inline uint64_t AsUnsigned(uint64_t magnitude, bool negative, bool overflow) {
  if (overflow) {
    return kLargestUnsigned;
  }
  return negative ? 0 - magnitude : magnitude;
}

// strtoll, as the bits of its long long: out of range saturates at the end
// of the sign's side.
inline uint64_t AsSigned(uint64_t magnitude, bool negative, bool overflow) {
  if (!negative) {
    return overflow || magnitude > kLargestSigned ? kLargestSigned : magnitude;
  }
  if (overflow || magnitude > kSmallestSignedMagnitude) {
    return kSmallestSignedMagnitude;  // INT64_MIN
  }
  return 0 - magnitude;
}

}  // namespace number_text
}  // namespace framesig

#endif  // FRAMESIG_CORE_NUMBER_TEXT_H
