/*
 * Reads CLOCK_MONOTONIC and joins its seconds and nanoseconds into one double, so callers can
 * subtract readings.
 */
#include "program/clock.h"

#include <time.h>

namespace framesig::cli {

namespace {
constexpr double kNanosecond = 1e-9;
}  // namespace

double MonotonicSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * kNanosecond;
}

}  // namespace framesig::cli
