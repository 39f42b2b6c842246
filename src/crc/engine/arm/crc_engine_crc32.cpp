// The sampled CRC with the ARMv8 CRC32 instructions (64-bit Arm).
//
// CRC32X and CRC32B compute the bit-reflected form of the same polynomial:
// they take each byte's lowest bit first and keep the register reversed. With
// every data byte's bits reversed, and the register reversed on the way in and
// on the way out, they compute the most-significant-bit-first register. The
// samples are gathered with TBL (crc_gather_neon.h) into a stack buffer
// (crc_walked_engine.h) first, a frame's passes side by side
// (crc_frame_sweep.h).
#include <arm_acle.h>
#include <arm_neon.h>

#include "crc/engine/arm/crc_engines_arm.h"
#include "crc/engine/arm/crc_gather_neon.h"
#include "crc/engine/crc_combine.h"
#include "crc/engine/crc_frame_sweep.h"
#include "crc/engine/crc_sample_walk.h"
#include "crc/engine/crc_walked_engine.h"

#if defined(__clang__)
#define FRAMESIG_TARGET_CRC32 __attribute__((target("crc")))
#define FRAMESIG_CRC32_WORD __builtin_arm_crc32d
#define FRAMESIG_CRC32_BYTE __builtin_arm_crc32b
#else
#define FRAMESIG_TARGET_CRC32 __attribute__((target("+crc")))
#define FRAMESIG_CRC32_WORD __crc32d
#define FRAMESIG_CRC32_BYTE __crc32b
#endif

namespace framesig {

namespace {

constexpr uint32_t kVectorBytes = 16;
constexpr uint32_t kByteToTop = 24;

inline uint8_t ReverseByte(uint8_t byte) {
  return static_cast<uint8_t>(__rbit(byte) >> kByteToTop);
}

// The walked engine (crc_walked_engine.h) that pushes each gathered chunk
// through the reversed register.
struct ArmCrc32Engine {
  using RunCopier = TableRunCopier;
  // Below this many samples the byte-at-a-time loop is as quick.
  static constexpr uint64_t kMinSamples = kVectorBytes;

  // Joining passes is rare enough here for the bitwise product.
  static uint32_t MultiplyMod(uint32_t a, uint32_t b) { return MultiplyModP(a, b); }

  class Stream {
   public:
    FRAMESIG_TARGET_CRC32 void Begin(const uint8_t *chunk, uint32_t filled, uint32_t startValue) {
      reversed_ = PushReversed(__rbit(startValue), chunk, filled);
    }
    FRAMESIG_TARGET_CRC32 void Take(const uint8_t *chunk, uint32_t filled) {
      reversed_ = PushReversed(reversed_, chunk, filled);
    }
    uint32_t End(const uint32_t * /*table*/) const { return __rbit(reversed_); }

   private:
    uint32_t reversed_ = 0;
  };

 private:
  // Pushes bytes through the reversed register.
  FRAMESIG_TARGET_CRC32 static uint32_t PushReversed(uint32_t reversed, const uint8_t *bytes,
                                                     uint32_t count) {
    uint32_t i = 0;
    for (; i + kVectorBytes <= count; i += kVectorBytes) {
      const uint64x2_t words = vreinterpretq_u64_u8(vrbitq_u8(vld1q_u8(bytes + i)));
      reversed = FRAMESIG_CRC32_WORD(reversed, vgetq_lane_u64(words, 0));
      reversed = FRAMESIG_CRC32_WORD(reversed, vgetq_lane_u64(words, 1));
    }
    for (; i < count; ++i) {
      reversed = FRAMESIG_CRC32_BYTE(reversed, ReverseByte(bytes[i]));
    }
    return reversed;
  }
};

}  // namespace

FRAMESIG_TARGET_CRC32 uint32_t ComputePlaneCRCArmCrc32(const uint32_t *table, uint32_t startValue,
                                                       const uint8_t *plane,
                                                       const CrcRegion &region) {
  return ComputePlaneCRCWalked<ArmCrc32Engine>(table, startValue, plane, region);
}

FRAMESIG_TARGET_CRC32 uint32_t
ComputeFrameCRCArmCrc32(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  return ComputeFrameCRCSwept<ArmCrc32Engine>(table, passes);
}

}  // namespace framesig
