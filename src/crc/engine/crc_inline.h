// Instruction-set extensions are enabled per function (target attributes),
// and a shared template cannot take them; such templates are inlined, always,
// into the architecture's function that carries the attributes.
#ifndef FRAMESIG_CRC_ENGINE_CRC_INLINE_H
#define FRAMESIG_CRC_ENGINE_CRC_INLINE_H

#define FRAMESIG_ALWAYS_INLINE inline __attribute__((always_inline))

#endif  // FRAMESIG_CRC_ENGINE_CRC_INLINE_H
