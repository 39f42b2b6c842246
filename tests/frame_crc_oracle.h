// An independent model of the sampled frame CRC: a plain bitwise CRC-32
// (polynomial 0x04C11DB7, most significant bit first) over every seventh row
// and column of each pass, written from the reference format's rules rather
// than from the library's code.
#ifndef FRAMESIG_TESTS_FRAME_CRC_ORACLE_H
#define FRAMESIG_TESTS_FRAME_CRC_ORACLE_H

#include <stddef.h>
#include <stdint.h>

#include "framesig.h"

namespace framesig_test {

// Pushes one byte through the CRC register, bit by bit.
uint32_t OracleCrcByte(uint32_t reg, uint8_t byte);

// The CRC of one frame as a CRC reference records it, for the two-plane
// (semiPlanar) or the three-plane layout.
uint32_t OracleFrameCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, bool semiPlanar);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_FRAME_CRC_ORACLE_H
