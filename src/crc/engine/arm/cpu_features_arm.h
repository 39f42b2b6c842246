// The 64-bit Arm extensions the engines may use, from the kernel's hardware
// capability bits, which Android and Linux both provide.
#ifndef FRAMESIG_CRC_ENGINE_ARM_CPU_FEATURES_ARM_H
#define FRAMESIG_CRC_ENGINE_ARM_CPU_FEATURES_ARM_H

namespace framesig {

struct ArmCpuFeatures {
  bool pmull;
  bool crc32;
};

ArmCpuFeatures DetectArmCpuFeatures();

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_ARM_CPU_FEATURES_ARM_H
