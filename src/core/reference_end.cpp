#include "reference_end.h"

namespace framesig {

namespace {
constexpr size_t kDrainBlockSize = 512;
}  // namespace

void EndReferenceAtNumber(FILE *file, off_t length) {
  if (fseeko(file, -length, SEEK_CUR) == 0) {
    return;
  }
  // The end-of-file indicator this leaves set is sticky: every later read of
  // the stream finds nothing.
  char block[kDrainBlockSize];
  while (fread(block, 1, sizeof block, file) == sizeof block) {
  }
}

}  // namespace framesig
