// The MISR kind's u32 counters (frame numbers, frame counter, line counts).
#ifndef FRAMESIG_MISR_MISR_COUNTER_H
#define FRAMESIG_MISR_MISR_COUNTER_H

#include <stdint.h>

namespace framesig {

// The largest value a counter reaches. A stream or reference of more than
// 0xFFFFFFFF frames or lines is beyond what the library handles; rather than
// wrap to 0 (which would make a late frame look like the first one), a
// counter stops at this value.
constexpr uint32_t kCounterLimit = 0xFFFFFFFFu;

// value + 1, or kCounterLimit when value already is the limit.
inline uint32_t SaturatingIncrement(uint32_t value) {
  return value < kCounterLimit ? value + 1 : kCounterLimit;
}

}  // namespace framesig

#endif  // FRAMESIG_MISR_MISR_COUNTER_H
