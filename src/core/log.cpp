#include "log.h"

#include <atomic>

namespace framesig {
namespace {

// Read by every message of every handle and written by any thread through
// VideoCRCCheckerSetLogMask. A relaxed atomic keeps that free of data races
// without ordering anything else: the mask never changes what a call does.
std::atomic<uint32_t> g_logMask{kInitialLogMask};

}  // namespace

void SetLogMask(uint32_t mask) {
  g_logMask.store(mask, std::memory_order_relaxed);
}

uint32_t LogMask() {
  return g_logMask.load(std::memory_order_relaxed);
}

}  // namespace framesig
