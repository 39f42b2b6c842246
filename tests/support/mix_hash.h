// A small mixing function (the finaliser of MurmurHash3), for test and
// benchmark data: neighbouring inputs give unrelated outputs, so numbers
// made from it look like signatures.
#ifndef FRAMESIG_TESTS_MIX_HASH_H
#define FRAMESIG_TESTS_MIX_HASH_H

#include <stdint.h>

namespace framesig_test {

inline uint32_t Mix(uint32_t value) {
  value ^= value >> 16;
  value *= 0x85EBCA6Bu;
  value ^= value >> 13;
  value *= 0xC2B2AE35u;
  value ^= value >> 16;
  return value;
}

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_MIX_HASH_H
