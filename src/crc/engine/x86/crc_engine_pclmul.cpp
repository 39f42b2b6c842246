// The sampled CRC folded with PCLMULQDQ (x86-64).
//
// The samples are gathered with PSHUFB (crc_gather.h) and folded by the
// shared loop of crc_fold_driver.h with the kernel of crc_pclmul_kernel.h; a
// frame's rows are folded straight from the gather's registers where the
// row fold takes them (crc_row_fold.h), and its passes swept together
// otherwise (crc_frame_sweep.h). Only the x86
// engine functions use PCLMULQDQ, SSSE3 and SSE4.1, through target
// attributes, so the library still runs on any x86-64 CPU.
#include "crc/engine/crc_fold_driver.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_row_fold.h"
#include "crc/engine/crc_walked_engine.h"
#include "crc/engine/x86/crc_engines_x86.h"
#include "crc/engine/x86/crc_pclmul_kernel.h"

namespace framesig {

using x86::PclmulFoldKernel;

FRAMESIG_TARGET_PCLMUL uint32_t ComputePlaneCRCPclmul(const uint32_t *table, uint32_t startValue,
                                                      const uint8_t *plane,
                                                      const CrcRegion &region) {
  return ComputePlaneCRCWalked<FoldEngine<PclmulFoldKernel>>(table, startValue, plane, region);
}

FRAMESIG_TARGET_PCLMUL uint32_t
ComputeFrameCRCPclmul(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCRowFolded<x86::PclmulRowKernel, FoldEngine<PclmulFoldKernel>>(table,
                                                                                      passes);
}

}  // namespace framesig
