/*
 * Computes frame CRCs bit by bit, as a plain reference to compare with. SampledOffsets lists the
 * bytes read in three passes, and OracleFrameCrc runs the register over them, each pass starting
 * from the inverted result of the one before. ForgeTwoPlaneCrc uses the same offsets and runs the
 * register backwards to reach a chosen CRC, so a change to the sampling or to PosixStep affects
 * both.
 */
#include "crc_oracle.h"

#include <stdexcept>

namespace framesig_test {

namespace {
constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr uint32_t kTopBit = 0x80000000u;
constexpr size_t kStep = 7;

// Undoes one left shift of the register: the polynomial's bit 0 is set and a
// shift leaves bit 0 clear, so bit 0 tells whether the polynomial was added.
uint32_t UnshiftBit(uint32_t reg) {
  // With bit 0 set, the polynomial is removed and the lost top bit put back: 0x04C11DB7 goes back
  // to 0x80000000.
  return (reg & 1u) ? ((reg ^ kPolynomial) >> 1) | kTopBit : reg >> 1;
}

uint32_t RunBytes(uint32_t reg, const uint8_t *frame, const std::vector<size_t> &offsets,
                  size_t count) {
  for (size_t i = 0; i < count; ++i) {
    reg = PosixStep(reg, frame[offsets[i]]);
  }
  return reg;
}
}  // namespace

uint32_t PosixStep(uint32_t reg, uint8_t byte) {
  reg ^= static_cast<uint32_t>(byte) << 24;
  for (int bit = 0; bit < 8; ++bit) {
    reg = (reg & kTopBit) ? (reg << 1) ^ kPolynomial : reg << 1;
  }
  return reg;
}

// Unlike the cksum utility, this does not feed in the data's length. Empty input gives ~init.
uint32_t PosixCrc(uint32_t init, const std::vector<uint8_t> &bytes) {
  uint32_t reg = init;
  for (uint8_t byte : bytes) {
    reg = PosixStep(reg, byte);
  }
  return ~reg;
}

// Samples every seventh row and column from the first: 64 by 48 gives 10 columns and 7 rows, 70
// offsets. Width counts samples, while startCol is in bytes and is not multiplied by pixelStep.
std::vector<size_t> RegionOffsets(size_t planeOffset, size_t stride, size_t pixelStep, size_t width,
                                  size_t height, size_t startRow, size_t startCol) {
  std::vector<size_t> offsets;
  const size_t first = planeOffset + startRow * stride + startCol;
  for (size_t row = 0; row < height; row += kStep) {
    for (size_t col = 0; col < width; col += kStep) {
      offsets.push_back(first + row * stride + col * pixelStep);
    }
  }
  return offsets;
}

FrameOffsets SampledOffsets(const VideoCRCFrameInfo &info, bool semiPlanar) {
  FrameOffsets passes;
  if (semiPlanar) {
    // NV12: interleaved U/V rows of stride bytes, one more for an odd stride.
    const size_t chroma = static_cast<size_t>(info.stride) * info.planeHeight;
    const size_t chromaStride = info.stride + info.stride % 2;
    const size_t chromaWidth = (info.cropWidth + 1) / 2;
    const size_t chromaHeight = (info.cropHeight + 1) / 2;
    // The two-plane passes use the crop's size but not its position.
    passes[0] = RegionOffsets(0, info.stride, 1, info.cropWidth, info.cropHeight, 0, 0);
    passes[1] = RegionOffsets(chroma, chromaStride, 2, chromaWidth, chromaHeight, 0, 0);
    passes[2] = RegionOffsets(chroma + 1, chromaStride, 2, chromaWidth, chromaHeight, 0, 0);
  } else {
    // Three-plane: the chroma passes read the luma plane with halved geometry.
    passes[0] =
        RegionOffsets(0, info.stride, 1, info.cropWidth, info.cropHeight, info.cropY, info.cropX);
    passes[1] = RegionOffsets(0, info.stride / 2, 1, info.cropWidth / 2, info.cropHeight / 2,
                              info.cropY / 2, info.cropX / 2);
    // The same bytes again, but the pass starts from another register value.
    passes[2] = passes[1];
  }
  return passes;
}

uint32_t OracleFrameCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, bool semiPlanar) {
  uint32_t result = 0;
  for (const std::vector<size_t> &pass : SampledOffsets(info, semiPlanar)) {
    // The inversion happens even for an empty pass, so three empty passes give 0xFFFFFFFF.
    result = ~RunBytes(result, frame, pass, pass.size());
  }
  return result;
}

// The last row counts up to its last needed byte, not the full stride. Stride 64, plane height 48
// and a 60x48 crop give 3072 + 23 * 64 + 60 = 4604. A height of 0 is handled apart because the
// unsigned "- 1" would wrap.
size_t DescribedFrameSize(const VideoCRCFrameInfo &info, bool semiPlanar) {
  const size_t stride = info.stride;
  if (semiPlanar) {
    const size_t chromaStride = stride + stride % 2;
    const size_t chromaRows = (info.cropHeight + 1) / 2;
    const size_t chromaRowBytes = 2 * ((info.cropWidth + 1) / 2);
    const size_t chroma = stride * info.planeHeight;
    return chromaRows == 0 ? chroma : chroma + (chromaRows - 1) * chromaStride + chromaRowBytes;
  }
  if (info.cropHeight == 0) {
    return 0;
  }
  return (info.cropY + info.cropHeight - 1) * stride + info.cropX + info.cropWidth;
}

void ForgeTwoPlaneCrc(uint8_t *frame, const VideoCRCFrameInfo &info, uint32_t target) {
  const FrameOffsets passes = SampledOffsets(info, true);
  const std::vector<size_t> &v = passes[2];
  if (v.size() < 4) {
    throw std::invalid_argument("the V pass samples fewer than four bytes");
  }
  const uint32_t y = ~RunBytes(0, frame, passes[0], passes[0].size());
  const uint32_t u = ~RunBytes(y, frame, passes[1], passes[1].size());
  const uint32_t before = RunBytes(u, frame, v, v.size() - 4);
  // Four bytes B taken into register R leave (R ^ B) * x^32 mod P; undo the
  // 32 shifts from the register wanted at the end.
  uint32_t wanted = ~target;
  for (int bit = 0; bit < 32; ++bit) {
    wanted = UnshiftBit(wanted);
  }
  // Four bytes taken in from the top act as one 32-bit XOR on the register, so the difference is
  // what they must hold, highest byte first.
  const uint32_t bytes = before ^ wanted;
  for (size_t i = 0; i < 4; ++i) {
    frame[v[v.size() - 4 + i]] = static_cast<uint8_t>(bytes >> (24 - 8 * i));
  }
}

void FillPattern(uint8_t *bytes, size_t size, uint32_t seed) {
  // The + 1 keeps seed 0 from starting at state 0, which these shifts and XORs never leave.
  uint32_t state = seed * 2654435761u + 1u;
  for (size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
}

}  // namespace framesig_test
