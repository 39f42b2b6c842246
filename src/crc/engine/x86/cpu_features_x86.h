// The x86-64 instruction-set extensions the engines may use, as the CPU
// reports them.
#ifndef FRAMESIG_CRC_ENGINE_X86_CPU_FEATURES_X86_H
#define FRAMESIG_CRC_ENGINE_X86_CPU_FEATURES_X86_H

namespace framesig {

struct X86CpuFeatures {
  bool pclmul;
  bool ssse3;
  bool sse41;
  // The CPU has AVX2 and the operating system saves the 256-bit registers
  // on a context switch: without the latter the instructions fault.
  bool avx2;
  // 256-bit carry-less multiplication; usable where avx2 is.
  bool vpclmul;
};

X86CpuFeatures DetectX86CpuFeatures();

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_X86_CPU_FEATURES_X86_H
