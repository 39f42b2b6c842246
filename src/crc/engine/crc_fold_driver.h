// The folding loop of the carry-less-multiply engines, shared by the
// architectures: the samples are gathered into a stack buffer a chunk at a
// time (crc_sample_walk.h), and each chunk is folded 64 bytes at a time in
// four 128-bit lanes (the algebra is in crc_fold_constants.h); the lanes are
// merged into one block, the last whole blocks folded into it, the block
// reduced to the CRC register, and the last bytes pushed through the table.
//
// The architecture supplies the instructions as a kernel struct:
//
//   using Vector = ...;     // one 128-bit block
//   using RunCopier = ...;  // copies one row's samples (SampleWalk)
//   static Vector Constants(const uint64_t (&pair)[2]);  // pair[0] the low half
//   static Vector LoadBlock(const uint8_t *bytes);  // the first byte the top 8 bits
//   static Vector StartBlock(uint32_t startValue);  // startValue the top 32 bits
//   static Vector Xor(Vector a, Vector b);
//   static Vector Fold(Vector block, Vector pair);  // block * x^d mod P, 96 bits
//   static uint32_t Reduce(Vector block);           // block * x^32 mod P
//
// FoldEngine<Kernel> is an engine for ComputePlaneCRCWalked
// (crc_walked_engine.h): its functions are inlined into the architecture's
// engine function, whose target attributes they then share.
#ifndef FRAMESIG_CRC_ENGINE_CRC_FOLD_DRIVER_H
#define FRAMESIG_CRC_ENGINE_CRC_FOLD_DRIVER_H

#include <stdint.h>

#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"

namespace framesig {

static_assert(kGatherChunkBytes % kFoldStripeBytes == 0, "chunks hold whole stripes");

template <typename Kernel>
struct FoldEngine {
  using Vector = typename Kernel::Vector;
  using RunCopier = typename Kernel::RunCopier;
  // The first chunk holds at least one whole stripe.
  static constexpr uint64_t kMinSamples = kFoldStripeBytes;

  static FRAMESIG_ALWAYS_INLINE uint32_t Push(const uint32_t *table, uint32_t startValue,
                                              SampleWalk<RunCopier> &walk) {
    alignas(kFoldBlockBytes) uint8_t chunk[kGatherChunkBytes];
    const Vector byStripe = Kernel::Constants(kFoldByStripe);
    const Vector byBlock = Kernel::Constants(kFoldByBlock);

    uint32_t filled = walk.Gather(chunk, kGatherChunkBytes);
    Stripe stripe = StartStripe(chunk, startValue);
    uint32_t used = kFoldStripeBytes;
    for (;;) {
      for (; filled - used >= kFoldStripeBytes; used += kFoldStripeBytes) {
        FoldStripe(stripe, chunk + used, byStripe);
      }
      if (filled < kGatherChunkBytes) {
        break;
      }
      filled = walk.Gather(chunk, kGatherChunkBytes);
      used = 0;
    }

    Vector block = MergeLanes(stripe, byBlock);
    for (; filled - used >= kFoldBlockBytes; used += kFoldBlockBytes) {
      block = Kernel::Xor(Kernel::Fold(block, byBlock), Kernel::LoadBlock(chunk + used));
    }
    uint32_t crc = Kernel::Reduce(block);
    for (; used < filled; ++used) {
      crc = CrcTableStep(table, crc, chunk[used]);
    }
    return crc;
  }

 private:
  struct Stripe {
    Vector lane[kFoldLanes];
  };

  // The first stripe, with the start value XORed into the message's first 32 bits.
  static FRAMESIG_ALWAYS_INLINE Stripe StartStripe(const uint8_t *bytes, uint32_t startValue) {
    Stripe stripe;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < kFoldLanes; ++i) {
      stripe.lane[i] = Kernel::LoadBlock(bytes + i * kFoldBlockBytes);
    }
    stripe.lane[0] = Kernel::Xor(stripe.lane[0], Kernel::StartBlock(startValue));
    return stripe;
  }

  static FRAMESIG_ALWAYS_INLINE void FoldStripe(Stripe &stripe, const uint8_t *bytes,
                                                Vector byStripe) {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < kFoldLanes; ++i) {
      stripe.lane[i] = Kernel::Xor(Kernel::Fold(stripe.lane[i], byStripe),
                                   Kernel::LoadBlock(bytes + i * kFoldBlockBytes));
    }
  }

  // The lanes stand for lane0 * x^384 + lane1 * x^256 + lane2 * x^128 + lane3.
  static FRAMESIG_ALWAYS_INLINE Vector MergeLanes(const Stripe &stripe, Vector byBlock) {
    Vector block = stripe.lane[0];
#pragma GCC unroll 4
    for (uint32_t i = 1; i < kFoldLanes; ++i) {
      block = Kernel::Xor(Kernel::Fold(block, byBlock), stripe.lane[i]);
    }
    return block;
  }
};

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_FOLD_DRIVER_H
