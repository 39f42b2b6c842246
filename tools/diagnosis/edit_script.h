// The shortest edit script between a run of input frames and a run of
// reference entries (Myers' O(ND) difference algorithm).
#ifndef FRAMESIG_DIAGNOSIS_EDIT_SCRIPT_H
#define FRAMESIG_DIAGNOSIS_EDIT_SCRIPT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "signature.h"

namespace framesig_diagnosis {

struct EditStep {
  enum class Kind {
    kMatch,   // frame x shows entry y
    kInsert,  // frame x has no entry here
    kDelete,  // entry y has no frame here
  };
  Kind kind;
  size_t x;  // frame offset; for kDelete, the number of frames before it
  size_t y;  // entry offset; for kInsert, the number of entries before it
};

// The steps that turn frames[0, frames.size()) into entries [first, first +
// count) of reference with the fewest insertions and deletions. Among
// scripts of that length it takes matches as early as possible, so that of
// two equal frames the later one is the one left over. Deterministic.
std::vector<EditStep> ShortestEditScript(const FrameKey *frames, size_t frameCount,
                                         const SignatureTable &reference, size_t first,
                                         size_t count);

}  // namespace framesig_diagnosis

#endif  // FRAMESIG_DIAGNOSIS_EDIT_SCRIPT_H
