// The frames the CRC benchmarks sign: both layouts at 1080p, 4K and 8K.
#ifndef FRAMESIG_BENCH_FRAME_CASES_H
#define FRAMESIG_BENCH_FRAME_CASES_H

#include <stdint.h>

namespace framesig_bench {

struct Layout {
  const char *name;
  int32_t semiPlanar;  // the check's layout flag
};
constexpr Layout kLayouts[] = {{"NV12", 1}, {"three-plane", 0}};

struct Size {
  uint32_t width;
  uint32_t height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

}  // namespace framesig_bench

#endif  // FRAMESIG_BENCH_FRAME_CASES_H
