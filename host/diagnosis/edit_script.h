// The shortest edit script between a run of input frames and a run of
// reference entries (Myers' O(ND) difference algorithm).
#ifndef FRAMESIG_HOST_EDIT_SCRIPT_H
#define FRAMESIG_HOST_EDIT_SCRIPT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "diagnosis/signature.h"

namespace framesig::host {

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

// The steps that turn frames[0, frameCount) into entries [first, first +
// count) of reference with the fewest insertions and deletions. Among
// scripts of that length it takes matches as early as possible, so that of
// two equal frames the later one is the one left over. Deterministic.
// Time grows with (frameCount + count) times the edits, memory with the
// square of the edits: a script of more than maxEdits edits is not looked
// for, and the result is then empty (*found false).
std::vector<EditStep> ShortestEditScript(const FrameKey *frames, size_t frameCount,
                                         const SignatureTable &reference, size_t first,
                                         size_t count, size_t maxEdits, bool *found);

// Frame i against entry first + i, one by one: a match where they are
// equal, an insertion and a deletion where not; the frames or entries left
// over as insertions or deletions.
std::vector<EditStep> PositionalScript(const FrameKey *frames, size_t frameCount,
                                       const SignatureTable &reference, size_t first, size_t count);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_EDIT_SCRIPT_H
