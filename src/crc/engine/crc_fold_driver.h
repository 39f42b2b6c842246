// The folding loop of the carry-less-multiply engines, shared by the
// architectures: the samples are gathered into a stack buffer a chunk at a
// time (crc_walked_engine.h), and each chunk is folded 64 bytes at a time in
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
//   static uint32_t MultiplyMod(uint32_t a, uint32_t b);  // a * b mod P
//
// FoldEngine<Kernel> is an engine for ComputePlaneCRCWalked and
// ComputeFrameCRCSwept (crc_walked_engine.h, crc_frame_sweep.h): its functions are inlined into the
// architecture's engine function, whose target attributes they then share.
#ifndef FRAMESIG_CRC_ENGINE_CRC_FOLD_DRIVER_H
#define FRAMESIG_CRC_ENGINE_CRC_FOLD_DRIVER_H

#include <stdint.h>

#include "crc/engine/crc_fold_constants.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"
#include "crc/engine/crc_walked_engine.h"

namespace framesig {

static_assert(kGatherChunkBytes % kFoldStripeBytes == 0, "chunks hold whole stripes");

template <typename Kernel>
struct FoldEngine {
  using Vector = typename Kernel::Vector;
  using RunCopier = typename Kernel::RunCopier;
  // The first chunk holds at least one whole stripe.
  static constexpr uint64_t kMinSamples = kFoldStripeBytes;

  static FRAMESIG_ALWAYS_INLINE uint32_t MultiplyMod(uint32_t a, uint32_t b) {
    return Kernel::MultiplyMod(a, b);
  }

  // Folds the chunks of one walk (crc_walked_engine.h).
  class Stream {
   public:
    FRAMESIG_ALWAYS_INLINE void Begin(const uint8_t *chunk, uint32_t filled, uint32_t startValue) {
      stripe_ = StartStripe(chunk, startValue);
      FoldStripes(chunk, kFoldStripeBytes, filled);
    }

    FRAMESIG_ALWAYS_INLINE void Take(const uint8_t *chunk, uint32_t filled) {
      FoldStripes(chunk, 0, filled);
    }

    FRAMESIG_ALWAYS_INLINE uint32_t End(const uint32_t *table) const {
      const Vector byBlock = Kernel::Constants(kFoldByBlock);
      Vector block = MergeLanes(stripe_, byBlock);
      uint32_t used = used_;
      for (; filled_ - used >= kFoldBlockBytes; used += kFoldBlockBytes) {
        block = Kernel::Xor(Kernel::Fold(block, byBlock), Kernel::LoadBlock(chunk_ + used));
      }
      uint32_t crc = Kernel::Reduce(block);
      for (; used < filled_; ++used) {
        crc = CrcTableStep(table, crc, chunk_[used]);
      }
      return crc;
    }

   private:
    // Folds the chunk's whole stripes from used on and keeps the rest for End.
    FRAMESIG_ALWAYS_INLINE void FoldStripes(const uint8_t *chunk, uint32_t used, uint32_t filled) {
      const Vector byStripe = Kernel::Constants(kFoldByStripe);
      // In registers while the loop runs: stores into the chunk's bytes
      // could otherwise alias the member.
      Stripe stripe = stripe_;
      for (; filled - used >= kFoldStripeBytes; used += kFoldStripeBytes) {
        FoldStripe(stripe, chunk + used, byStripe);
      }
      stripe_ = stripe;
      chunk_ = chunk;
      used_ = used;
      filled_ = filled;
    }

    struct Stripe {
      Vector lane[kFoldLanes];
    };
    Stripe stripe_;
    const uint8_t *chunk_ = nullptr;
    uint32_t used_ = 0;
    uint32_t filled_ = 0;

    friend struct FoldEngine;
  };

 private:
  using Stripe = typename Stream::Stripe;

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
