// The byte-wise lookup table of the sampled CRC-32.
#ifndef FRAMESIG_CRC_ENGINE_CRC_TABLE_H
#define FRAMESIG_CRC_ENGINE_CRC_TABLE_H

#include <stdint.h>

namespace framesig {

// Generator polynomial, most-significant-bit-first (the CRC-32/POSIX one).
constexpr uint32_t kCrcPolynomial = 0x04C11DB7u;
constexpr int kCrcTableSize = 256;

// Fills table with the most-significant-bit-first byte table of polynomial:
// entry i is i << 24 shifted left eight times, XORed with the polynomial
// whenever a set bit drops out of the top.
void BuildCrcTable(uint32_t polynomial, uint32_t table[kCrcTableSize]);

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_TABLE_H
