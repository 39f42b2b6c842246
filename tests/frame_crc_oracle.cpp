#include "frame_crc_oracle.h"

namespace framesig_test {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;
constexpr uint32_t kTopBit = 0x80000000u;
constexpr uint32_t kStep = 7;

// One pass over a region; the register starts at start and the result is
// the register complemented.
uint32_t Pass(uint32_t start, const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
              uint32_t width, uint32_t height, uint32_t startRow, uint32_t startCol) {
  const uint8_t *origin = plane + static_cast<size_t>(startRow) * stride + startCol;
  uint32_t reg = start;
  for (uint32_t row = 0; row < height; row += kStep) {
    for (uint32_t col = 0; col < width; col += kStep) {
      reg = OracleCrcByte(reg, origin[static_cast<size_t>(row) * stride + col * pixelStep]);
    }
  }
  return ~reg;
}

}  // namespace

uint32_t OracleCrcByte(uint32_t reg, uint8_t byte) {
  reg ^= static_cast<uint32_t>(byte) << 24;
  for (int bit = 0; bit < 8; ++bit) {
    reg = (reg & kTopBit) != 0 ? (reg << 1) ^ kPolynomial : reg << 1;
  }
  return reg;
}

uint32_t OracleFrameCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, bool semiPlanar) {
  if (semiPlanar) {
    // Luma from the crop size, then both chroma components of the
    // interleaved plane that follows the luma plane.
    const uint8_t *chroma = frame + static_cast<size_t>(info.stride) * info.planeHeight;
    const uint32_t chromaStride = (info.stride + 1) & ~1u;
    const uint32_t width = (info.cropWidth + 1) / 2;
    const uint32_t height = (info.cropHeight + 1) / 2;
    const uint32_t y = Pass(0, frame, info.stride, 1, info.cropWidth, info.cropHeight, 0, 0);
    const uint32_t u = Pass(y, chroma, chromaStride, 2, width, height, 0, 0);
    return Pass(u, chroma + 1, chromaStride, 2, width, height, 0, 0);
  }
  // The three-plane rule: both chroma passes read the start of the frame
  // with half the luma stride, size and position.
  const uint32_t y =
      Pass(0, frame, info.stride, 1, info.cropWidth, info.cropHeight, info.cropY, info.cropX);
  const uint32_t u = Pass(y, frame, info.stride / 2, 1, info.cropWidth / 2, info.cropHeight / 2,
                          info.cropY / 2, info.cropX / 2);
  return Pass(u, frame, info.stride / 2, 1, info.cropWidth / 2, info.cropHeight / 2, info.cropY / 2,
              info.cropX / 2);
}

}  // namespace framesig_test
