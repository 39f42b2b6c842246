// The sampled CRC of the PCLMULQDQ engine with an AVX2 gather (x86-64).
//
// When the frame is in cache the PCLMULQDQ engine is bound by instructions,
// most of them the gather's byte shuffles. Here each 256-bit shuffle serves
// two groups of 16 samples at once (crc_avx2_gather.h), and the whole loop,
// the fold included, is VEX-encoded. The folding stays 128 bits wide, so
// the results are the PCLMULQDQ engine's by construction.
#include "crc/engine/x86/crc_avx2_gather.h"

#include "crc/engine/crc_fold_driver.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_walked_engine.h"
#include "crc/engine/x86/crc_engines_x86.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

namespace framesig {

namespace {

struct Avx2FoldKernel : x86::PclmulFoldKernel {
  using RunCopier = x86::LaneRunCopier;
};

}  // namespace

FRAMESIG_TARGET_AVX2 uint32_t ComputePlaneCRCAvx2(const uint32_t *table, uint32_t startValue,
                                                  const uint8_t *plane, const CrcRegion &region) {
  return ComputePlaneCRCWalked<FoldEngine<Avx2FoldKernel>>(table, startValue, plane, region);
}

FRAMESIG_TARGET_AVX2 uint32_t ComputeFrameCRCAvx2(const uint32_t *table,
                                                  const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCSwept<FoldEngine<Avx2FoldKernel>>(table, passes);
}

}  // namespace framesig
