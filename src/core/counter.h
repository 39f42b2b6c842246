// The library's u32 counters (frame counts, positions, line and duplicate
// counts) stop at their limit rather than wrap.
#ifndef FRAMESIG_CORE_COUNTER_H
#define FRAMESIG_CORE_COUNTER_H

#include <stdint.h>

namespace framesig {

constexpr uint32_t kCounterLimit = 0xFFFFFFFFu;

// Adds one, stopping at kCounterLimit: a counter that wrapped to 0 would make
// a four-billion-frame stream look like a fresh one, while one that stays at
// its limit only stops telling frames apart.
inline uint32_t CountUp(uint32_t count) {
  return count == kCounterLimit ? count : count + 1;
}

}  // namespace framesig

#endif  // FRAMESIG_CORE_COUNTER_H
