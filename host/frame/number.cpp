/*
 * Reads option text as an unsigned number, refusing whatever is not a digit of the base and
 * results above max. Both public parsers end in ParseDigits, which stores *value only on success.
 */
#include "frame/number.h"

namespace framesig::host {

namespace {

constexpr uint64_t kDecimalBase = 10;
constexpr uint64_t kHexBase = 16;

// The value of digit c in base, or base itself when c is not such a digit.
uint64_t DigitValue(char c, uint64_t base) {
  uint64_t value = base;
  if (c >= '0' && c <= '9') {
    value = static_cast<uint64_t>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<uint64_t>(c - 'a') + kDecimalBase;
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<uint64_t>(c - 'A') + kDecimalBase;
  }
  return value < base ? value : base;
}

bool ParseDigits(const std::string &text, size_t start, uint64_t base, uint64_t max,
                 uint64_t *value) {
  if (start >= text.size()) {
    return false;
  }
  uint64_t result = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const uint64_t digit = DigitValue(text[i], base);
    // The limit is tested before multiplying, which could wrap. With max 255, "256" has result 25
    // at the digit 6, and 25 > (255 - 6) / 10 = 24 refuses it.
    if (digit == base || result > (max - digit) / base) {
      return false;
    }
    result = result * base + digit;
  }
  *value = result;
  return true;
}

}  // namespace

bool ParseDecimal(const std::string &text, uint64_t max, uint64_t *value) {
  return ParseDigits(text, 0, kDecimalBase, max, value);
}

bool ParseDecimalOrHex(const std::string &text, uint64_t max, uint64_t *value) {
  // A bare "0x" is left to ParseDecimal, which refuses the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseDigits(text, 2, kHexBase, max, value);
  }
  return ParseDecimal(text, max, value);
}

}  // namespace framesig::host
