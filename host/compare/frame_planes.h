// Where each plane of a raw frame lies, for comparing two frames sample by
// sample: its name, its first byte, its size in samples and its stride.
// Two-plane formats keep their chroma as one interleaved plane ("uv"), as it
// lies in memory; its columns are the interleaved samples.
#ifndef FRAMESIG_HOST_COMPARE_FRAME_PLANES_H
#define FRAMESIG_HOST_COMPARE_FRAME_PLANES_H

#include <stdint.h>

#include <vector>

#include "frame/frame_format.h"

namespace framesig::host {

struct PlaneRegion {
  const char *name;      // "y", "u", "v" or "uv"
  uint64_t offset;       // bytes from the frame's first byte
  uint64_t stride;       // bytes between two rows
  uint32_t width;        // samples of a row
  uint32_t height;       // rows
  uint32_t sampleBytes;  // 1, or 2 (little-endian)
  uint32_t peak;         // the largest value a sample holds, for PSNR
  // A luma pixel (x, y) lies over sample (x >> shiftX, y >> shiftY); in an
  // interleaved plane over the pair of samples that starts there, doubled.
  uint32_t shiftX;
  uint32_t shiftY;
  bool interleaved;
};

// The planes of a frame of width x height pixels whose luma rows are stride
// bytes apart in a luma plane of planeHeight rows, in memory order.
std::vector<PlaneRegion> FramePlanes(const FrameFormat &format, uint32_t width, uint32_t height,
                                     uint64_t stride, uint64_t planeHeight);

// The peak sample of the format: 255 for 8-bit; a 10-bit value kept in the
// high bits of its 16 (p010) peaks at 1023 << 6, one in the low bits at 1023
// (12-bit: 4095).
uint32_t SamplePeak(const FrameFormat &format);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_FRAME_PLANES_H
