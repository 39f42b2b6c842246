/*
 * Feeds a frame's planes to a hasher without their stride padding, so the digest does not depend
 * on how the rows are padded in memory.
 */
#include "checker/frame_md5.h"

#include <stddef.h>

namespace framesig::host {

void AddFrame(const uint8_t *frame, const SignedPlanes &planes, Md5Hasher *hasher) {
  for (int i = 0; i < planes.count; ++i) {
    const PlaneRows &plane = planes.planes[i];
    const uint8_t *row = frame + plane.first;
    // Rows with no padding between them are one run of bytes.
    if (plane.rowBytes == plane.stride) {
      hasher->Add(row, static_cast<size_t>(plane.rowBytes * plane.rows));
      continue;
    }
    // With rowBytes 6 and stride 8, rows start 8 bytes apart and the last 2 bytes of each stride
    // are left out.
    for (uint64_t r = 0; r < plane.rows; ++r, row += plane.stride) {
      hasher->Add(row, static_cast<size_t>(plane.rowBytes));
    }
  }
}

bool FrameMd5(const uint8_t *frame, const SignedPlanes &planes, Md5Hasher *hasher,
              Md5Digest *digest) {
  // When this fails, *digest keeps its old value.
  if (!hasher->Begin()) {
    return false;
  }
  AddFrame(frame, planes, hasher);
  *digest = hasher->End();
  return true;
}

}  // namespace framesig::host
