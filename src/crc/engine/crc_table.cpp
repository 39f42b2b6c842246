/*
 * Divides each byte value by the polynomial bit by bit, so a CRC loop can replace eight shifts
 * with one lookup.
 */
#include "crc/engine/crc_table.h"

namespace framesig {

namespace {
constexpr int kBitsPerByte = 8;
constexpr int kTopByteShift = 24;
constexpr uint32_t kTopBit = 0x80000000u;
}  // namespace

void BuildCrcTable(uint32_t polynomial, uint32_t table[kCrcTableSize]) {
  for (int i = 0; i < kCrcTableSize; ++i) {
    uint32_t reg = static_cast<uint32_t>(i) << kTopByteShift;
    for (int bit = 0; bit < kBitsPerByte; ++bit) {
      // Read before the shift discards it; for i = 1 it is first set on the eighth pass, leaving
      // the polynomial itself.
      const bool carry = (reg & kTopBit) != 0;
      reg <<= 1;
      if (carry) {
        reg ^= polynomial;
      }
    }
    table[i] = reg;
  }
}

}  // namespace framesig
