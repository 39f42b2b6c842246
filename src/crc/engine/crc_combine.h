// Joining CRC registers of consecutive messages (the crc_combine idea): a
// pass can be computed from a zero register, side by side with the pass
// before it, and its true start value added afterwards.
//
// For the most-significant-bit-first register, starting from s and taking n
// bytes gives s * x^(8n) + R0 (mod P), where R0 is the register the same
// bytes give from zero; so the start value's part is s shifted by n zero
// bytes, a multiplication by x^(8n) mod P. The powers x^(8 * 2^k) mod P are
// tabled at compile time, and x^(8n) is the product of those of n's bits.
#ifndef FRAMESIG_CRC_ENGINE_CRC_COMBINE_H
#define FRAMESIG_CRC_ENGINE_CRC_COMBINE_H

#include <stdint.h>

#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_inline.h"

namespace framesig {

// a * b mod P, one bit of b at a time; what the carry-less multipliers of
// the engines compute with a few instructions.
constexpr uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  constexpr uint32_t kTopBit = 0x80000000u;
  uint32_t product = 0;
  for (uint32_t bit = kTopBit; bit != 0; bit >>= 1) {
    const bool carry = (product & kTopBit) != 0;
    product <<= 1;
    if (carry) {
      product ^= kCrcPolynomial;
    }
    if ((b & bit) != 0) {
      product ^= a;
    }
  }
  return product;
}

constexpr uint32_t kByteBits = 8;
// Byte counts are 64-bit: one power per bit.
constexpr uint32_t kByteCountBits = 64;

struct ByteShiftPowers {
  uint32_t power[kByteCountBits];  // x^(8 * 2^k) mod P
};

constexpr ByteShiftPowers MakeByteShiftPowers() {
  ByteShiftPowers powers{};
  powers.power[0] = XPowerModP(kByteBits);
  for (uint32_t k = 1; k < kByteCountBits; ++k) {
    powers.power[k] = MultiplyModP(powers.power[k - 1], powers.power[k - 1]);
  }
  return powers;
}

constexpr ByteShiftPowers kByteShiftPowers = MakeByteShiftPowers();

// x^(8 * bytes) mod P with Multiplier::MultiplyMod(a, b) = a * b mod P.
template <typename Multiplier>
FRAMESIG_ALWAYS_INLINE uint32_t ByteShiftPower(uint64_t bytes) {
  uint32_t power = 1;  // x^0
  for (uint32_t k = 0; bytes != 0; ++k, bytes >>= 1) {
    if ((bytes & 1) != 0) {
      power = Multiplier::MultiplyMod(power, kByteShiftPowers.power[k]);
    }
  }
  return power;
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_COMBINE_H
