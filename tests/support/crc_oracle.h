// An independent model of the sampled frame CRC: a plain bitwise
// CRC-32/POSIX register (no table) and a literal walk over the sampled grid
// of each layout, written from the layout rules rather than from the
// library's code.
#ifndef FRAMESIG_TESTS_CRC_ORACLE_H
#define FRAMESIG_TESTS_CRC_ORACLE_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <vector>

#include "framesig.h"

namespace framesig_test {

// One byte through the MSB-first register of polynomial 0x04C11DB7.
uint32_t PosixStep(uint32_t reg, uint8_t byte);

// The register starts as init, takes every byte, and is complemented:
// CRC-32/POSIX for init 0.
uint32_t PosixCrc(uint32_t init, const std::vector<uint8_t> &bytes);

// Offsets, from a plane's first byte, of the bytes a region samples, in the
// order they are taken: rows 0, 7, 14, ... and within each row columns 0, 7,
// 14, ... (pixelStep bytes per column), from the region's first sample at
// startRow * stride + startCol.
std::vector<size_t> RegionOffsets(size_t planeOffset, size_t stride, size_t pixelStep, size_t width,
                                  size_t height, size_t startRow, size_t startCol);

// The Y, U and V passes of a frame, as offsets from its first byte.
using FrameOffsets = std::array<std::vector<size_t>, 3>;
FrameOffsets SampledOffsets(const VideoCRCFrameInfo &info, bool semiPlanar);

// The frame's CRC: the passes chained, each starting from the previous
// complemented result, the first from 0.
uint32_t OracleFrameCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, bool semiPlanar);

// Bytes from the frame's first byte to the end of the last row of its crop
// region: for a two-plane frame the end of the chroma region's last row, for
// a three-plane frame the end of the crop window's last luma row. A buffer
// of this size holds everything the frame describes as signed.
size_t DescribedFrameSize(const VideoCRCFrameInfo &info, bool semiPlanar);

// Rewrites the last four bytes that the V pass of a two-plane frame samples
// so that the frame's CRC becomes target. The frame's V pass must sample at
// least four bytes.
void ForgeTwoPlaneCrc(uint8_t *frame, const VideoCRCFrameInfo &info, uint32_t target);

// Deterministic bytes covering the whole range 0 to 255.
void FillPattern(uint8_t *bytes, size_t size, uint32_t seed);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_CRC_ORACLE_H
