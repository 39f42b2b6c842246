// Constants for folding the most-significant-bit-first CRC with carry-less
// multiplication, derived at compile time from the generator polynomial.
//
// The bytes are read as one polynomial over GF(2), the first byte's top bit
// the highest power. With P the generator (x^32 plus kCrcPolynomial), the CRC
// register after a message M that starts with the register value s XORed into
// its first 32 bits is M * x^32 mod P. Any polynomial congruent to M modulo P
// gives the same register, which is what folding exploits: a 128-bit block A
// followed by d more bits stands for A * x^d, and with A = H * x^64 + L
//
//   A * x^d  =  H * (x^(d+64) mod P)  +  L * (x^d mod P)      (mod P),
//
// two 64 x 32-bit carry-less products whose sum fits in 96 bits.
#ifndef FRAMESIG_CRC_ENGINE_CRC_FOLD_CONSTANTS_H
#define FRAMESIG_CRC_ENGINE_CRC_FOLD_CONSTANTS_H

#include <stdint.h>

#include "crc/engine/crc_table.h"

namespace framesig {

constexpr uint32_t kCrcDegree = 32;
// P with its x^32 term, as a 33-bit number.
constexpr uint64_t kCrcFullPolynomial = (uint64_t{1} << kCrcDegree) | kCrcPolynomial;

// x^n mod P.
constexpr uint32_t XPowerModP(uint32_t n) {
  constexpr uint32_t kTopBit = 0x80000000u;
  uint32_t remainder = 1;
  for (uint32_t i = 0; i < n; ++i) {
    const bool carry = (remainder & kTopBit) != 0;
    remainder <<= 1;
    if (carry) {
      remainder ^= kCrcPolynomial;
    }
  }
  return remainder;
}

// The Barrett constant floor(x^64 / P), 33 bits. For D of degree below 64,
// floor(D / P) = floor(floor(D / x^32) * mu / x^32), with no correction.
constexpr uint64_t BarrettQuotient() {
  constexpr uint32_t kDividendDegree = 2 * kCrcDegree;
  // x^64 minus x^32 * P leaves x^32 * kCrcPolynomial.
  uint64_t quotient = uint64_t{1} << kCrcDegree;
  uint64_t remainder = uint64_t{kCrcPolynomial} << kCrcDegree;
  for (uint32_t degree = kDividendDegree - 1; degree >= kCrcDegree; --degree) {
    if (((remainder >> degree) & 1) != 0) {
      quotient |= uint64_t{1} << (degree - kCrcDegree);
      remainder ^= kCrcFullPolynomial << (degree - kCrcDegree);
    }
  }
  return quotient;
}

constexpr uint32_t kFoldBlockBits = 128;
constexpr uint32_t kFoldBlockBytes = 16;
// Four blocks are folded side by side, 64 bytes apart, so that the products
// of one stripe do not wait for those of the previous one.
constexpr uint32_t kFoldLanes = 4;
constexpr uint32_t kFoldStripeBytes = kFoldLanes * kFoldBlockBytes;
constexpr uint32_t kFoldStripeBits = kFoldLanes * kFoldBlockBits;
constexpr uint32_t kHalfBlockBits = 64;

// Pairs {x^d mod P, x^(d+64) mod P}: low and high 64-bit half of a block.
constexpr uint64_t kFoldByStripe[2] = {XPowerModP(kFoldStripeBits),
                                       XPowerModP(kFoldStripeBits + kHalfBlockBits)};
constexpr uint64_t kFoldByBlock[2] = {XPowerModP(kFoldBlockBits),
                                      XPowerModP(kFoldBlockBits + kHalfBlockBits)};
// The last block A gives the register A * x^32 mod P: its high half times
// x^96, then the top 32 bits of the 96-bit sum times x^64.
constexpr uint64_t kReduceBlock[2] = {XPowerModP(kHalfBlockBits),
                                      XPowerModP(kHalfBlockBits + kCrcDegree)};
// {floor(x^64 / P), P} for the Barrett step from 64 to 32 bits.
constexpr uint64_t kBarrett[2] = {BarrettQuotient(), kCrcFullPolynomial};

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_FOLD_CONSTANTS_H
