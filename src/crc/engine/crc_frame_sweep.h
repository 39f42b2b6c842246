// A whole frame in one sweep, for the engines of crc_walked_engine.h; the
// carry-less-multiply engines come here for the frames their row fold does
// not take (crc_row_fold.h).
//
// Chained pass by pass, the U pass could not start before the Y pass ends,
// nor V before U; and the U and V passes of an interleaved chroma plane
// would each fetch the same chroma rows from memory. Instead every pass runs
// from a zero register, the walks take turns a chunk at a time, and the
// start values are joined in afterwards (crc_combine.h). The U and V passes
// of an interleaved plane share one walk, whose loads gather both; a V pass
// over exactly the U pass's samples, as three-plane frames have, is
// computed once.
#ifndef FRAMESIG_CRC_ENGINE_CRC_FRAME_SWEEP_H
#define FRAMESIG_CRC_ENGINE_CRC_FRAME_SWEEP_H

#include <stdint.h>

#include "crc/engine/crc_combine.h"
#include "crc/engine/crc_engine.h"
#include "crc/engine/crc_inline.h"
#include "crc/engine/crc_region.h"
#include "crc/engine/crc_sample_walk.h"
#include "crc/engine/crc_walked_engine.h"

namespace framesig {

inline bool SameRegion(const CrcRegion &r, const CrcRegion &s) {
  return r.stride == s.stride && r.pixelStep == s.pixelStep && r.regionWidth == s.regionWidth &&
         r.regionHeight == s.regionHeight && r.startRow == s.startRow && r.startCol == s.startCol;
}

// How the V pass's samples lie to the U pass's.
enum class ChromaRelation {
  kApart,   // anywhere else
  kRepeat,  // the very same bytes: three-plane frames
  kNext,    // each one byte after U's: an interleaved chroma plane
};

inline ChromaRelation RelationOf(const CrcPlaneRegion &u, const CrcPlaneRegion &v) {
  if (!SameRegion(u.region, v.region)) {
    return ChromaRelation::kApart;
  }
  if (v.plane == u.plane) {
    return ChromaRelation::kRepeat;
  }
  return v.plane == u.plane + 1 ? ChromaRelation::kNext : ChromaRelation::kApart;
}

// Two registers over one walk of an interleaved plane: the samples and the
// bytes one after them, gathered with the same loads.
template <typename Engine>
class PairedWalkedStreams {
 public:
  PairedWalkedStreams(const uint8_t *plane, const CrcRegion &region) : walk_(plane, region) {}

  FRAMESIG_ALWAYS_INLINE void Begin() {
    filled_ = walk_.GatherPair(chunk_[0], chunk_[1], kGatherChunkBytes);
    for (uint32_t i = 0; i < 2; ++i) {
      stream_[i].Begin(chunk_[i], filled_, 0);
    }
  }

  bool Open() const { return filled_ == kGatherChunkBytes; }

  FRAMESIG_ALWAYS_INLINE void Step() {
    if (Open()) {
      filled_ = walk_.GatherPair(chunk_[0], chunk_[1], kGatherChunkBytes);
      for (uint32_t i = 0; i < 2; ++i) {
        stream_[i].Take(chunk_[i], filled_);
      }
    }
  }

  FRAMESIG_ALWAYS_INLINE uint32_t End(const uint32_t *table, uint32_t i) const {
    return stream_[i].End(table);
  }

 private:
  SampleWalk<typename Engine::RunCopier> walk_;
  typename Engine::Stream stream_[2];
  uint32_t filled_ = 0;
  alignas(16) uint8_t chunk_[2][kGatherChunkBytes];
};

// The passes' registers from zero: the walked ones side by side, Y's stream
// taking turns with the chroma ones.
template <typename Engine>
FRAMESIG_ALWAYS_INLINE void SweepPasses(const uint32_t *table,
                                        const CrcPlaneRegion (&passes)[kCrcFramePasses],
                                        uint32_t (&registers)[kCrcFramePasses]) {
  enum { kY, kU, kV };
  ChromaRelation relation = RelationOf(passes[kU], passes[kV]);
  WalkedStream<Engine> streams[kCrcFramePasses] = {
      {passes[kY].plane, passes[kY].region},
      {passes[kU].plane, passes[kU].region},
      {passes[kV].plane, passes[kV].region},
  };
  PairedWalkedStreams<Engine> chroma(passes[kU].plane, passes[kU].region);
  bool walked[kCrcFramePasses];
  for (uint32_t i = 0; i < kCrcFramePasses; ++i) {
    walked[i] = WalkedEngineTakes<Engine>(passes[i].region);
  }
  const bool paired = relation == ChromaRelation::kNext && walked[kU];
  if (relation == ChromaRelation::kNext && !paired) {
    relation = ChromaRelation::kApart;  // too short to walk: each its own byte loop
  }
  if (relation != ChromaRelation::kApart) {
    walked[kV] = false;  // computed with U's walk
  }
  if (paired) {
    walked[kU] = false;
    chroma.Begin();
  }
  for (uint32_t i = 0; i < kCrcFramePasses; ++i) {
    if (walked[i]) {
      streams[i].Begin(0);
    }
  }
  bool open = true;
  while (open) {
    open = false;
    for (uint32_t i = 0; i < kCrcFramePasses; ++i) {
      if (walked[i]) {
        streams[i].Step();
        open = open || streams[i].Open();
      }
    }
    if (paired) {
      chroma.Step();
      open = open || chroma.Open();
    }
  }
  for (uint32_t i = 0; i < kCrcFramePasses; ++i) {
    if (walked[i]) {
      registers[i] = streams[i].End(table);
    }
  }
  if (!walked[kY]) {
    registers[kY] =
        ComputePlaneCRCGeneric(table, 0, passes[kY].plane, passes[kY].region) ^ kCrcFinalXor;
  }
  if (paired) {
    registers[kU] = chroma.End(table, 0);
    registers[kV] = chroma.End(table, 1);
    return;
  }
  for (uint32_t i = kU; i <= kV; ++i) {
    const bool ownWalk = i == kU || relation == ChromaRelation::kApart;
    if (ownWalk && !walked[i]) {
      registers[i] =
          ComputePlaneCRCGeneric(table, 0, passes[i].plane, passes[i].region) ^ kCrcFinalXor;
    }
  }
  if (relation != ChromaRelation::kApart) {
    registers[kV] = registers[kU];
  }
}

// The frame's CRC from the passes' registers from zero: each start value
// joined in by shifting it over its pass's samples.
template <typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t JoinPassRegisters(const CrcPlaneRegion (&passes)[kCrcFramePasses],
                                                  const uint32_t (&registers)[kCrcFramePasses]) {
  uint32_t crc = registers[0] ^ kCrcFinalXor;
  uint64_t shiftedBytes = 0;
  uint32_t shift = 1;
  for (uint32_t i = 1; i < kCrcFramePasses; ++i) {
    const uint64_t bytes = SampleCount(passes[i].region);
    if (bytes != shiftedBytes) {
      shiftedBytes = bytes;
      shift = ByteShiftPower<Engine>(bytes);
    }
    crc = registers[i] ^ Engine::MultiplyMod(crc, shift) ^ kCrcFinalXor;
  }
  return crc;
}

template <typename Engine>
FRAMESIG_ALWAYS_INLINE uint32_t
ComputeFrameCRCSwept(const uint32_t *table, const CrcPlaneRegion (&passes)[kCrcFramePasses]) {
  for (const CrcPlaneRegion &pass : passes) {
    if (!WalkSupports(pass.region)) {
      uint32_t crc = 0;
      for (const CrcPlaneRegion &each : passes) {
        crc = ComputePlaneCRCWalked<Engine>(table, crc, each.plane, each.region);
      }
      return crc;
    }
  }
  uint32_t registers[kCrcFramePasses];
  SweepPasses<Engine>(table, passes, registers);
  return JoinPassRegisters<Engine>(passes, registers);
}

}  // namespace framesig

#endif  // FRAMESIG_CRC_ENGINE_CRC_FRAME_SWEEP_H
