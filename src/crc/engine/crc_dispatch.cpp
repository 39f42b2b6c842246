#include "crc/engine/crc_dispatch.h"

#include <atomic>

namespace framesig {

namespace {

// Chosen on the first call and kept for the process. Constant-initialised,
// so no guard and no C++ runtime is involved; threads that race on the first
// call all choose the same engine, which makes a relaxed store and load enough.
std::atomic<const CrcEngine *> g_selectedEngine{nullptr};

const CrcEngine *ChooseEngine() {
  const CrcEngineList arch = ArchCrcEngines();
  for (uint32_t i = 0; i < arch.count; ++i) {
    if (arch.engines[i].available()) {
      return &arch.engines[i];
    }
  }
  return &kGenericCrcEngine;
}

}  // namespace

const CrcEngine *SelectedCrcEngine() {
  const CrcEngine *engine = g_selectedEngine.load(std::memory_order_relaxed);
  if (engine == nullptr) {
    engine = ChooseEngine();
    g_selectedEngine.store(engine, std::memory_order_relaxed);
  }
  return engine;
}

}  // namespace framesig

uint32_t VideoCRCComputePlaneCRC(const VideoCRCCheckerHandle *handle, uint32_t startValue,
                                 const uint8_t *plane, uint32_t stride, uint32_t pixelStep,
                                 uint32_t regionWidth, uint32_t regionHeight, uint32_t startRow,
                                 uint32_t startCol) {
  const framesig::CrcRegion region{stride,       pixelStep, regionWidth,
                                   regionHeight, startRow,  startCol};
  return framesig::SelectedCrcEngine()->compute(handle->crcTable, startValue, plane, region);
}
