// Strict parsing of the unsigned numbers that options take.
#ifndef FRAMESIG_HOST_NUMBER_H
#define FRAMESIG_HOST_NUMBER_H

#include <stdint.h>

#include <string>

namespace framesig::host {

// Parses all of text as a decimal number no greater than max. Signs, blanks,
// empty text and trailing characters are refused.
bool ParseDecimal(const std::string &text, uint64_t max, uint64_t *value);

// As ParseDecimal, but a "0x" or "0X" prefix selects hexadecimal.
bool ParseDecimalOrHex(const std::string &text, uint64_t max, uint64_t *value);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_NUMBER_H
