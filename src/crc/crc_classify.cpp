#include "crc_classify.h"

#include "core/log.h"
#include "crc_lookup.h"

namespace framesig {

namespace {
// A CRC that occurs this often in the reference is repeated there.
constexpr uint32_t kRepeatedCount = 2;
}  // namespace

int32_t ClassifyMismatch(VideoCRCCheckerHandle *handle, const uint8_t *frame, uint32_t crc) {
  // Entries are numbered like frameCount, which already counts this frame.
  uint32_t position = handle->frameCount;
  if (!FindAhead(handle->file, crc, &position)) {
    return VIDEO_CRC_OK;
  }
  const uint32_t repeats = CountOccurrences(handle->file, handle->prevCrc);
  if (repeats >= kRepeatedCount) {
    LOG_DEBUG("\nDuplicate CRC 0x%x, count %d", handle->prevCrc, static_cast<int>(repeats));
    // Kept for clients that read the count back through getPrev.
    handle->prevCrc = repeats;
    return VIDEO_CRC_ERR_DUPLICATE;
  }
  LOG_DEBUG(
      "\nDisple Reorder issue. Current Frm: %d, CRC file Frm:%d Calculated CRC:0x%x buffer %p",
      static_cast<int>(handle->frameCount), static_cast<int>(position), crc,
      static_cast<const void *>(frame));
  return VIDEO_CRC_ERR_REORDER;
}

}  // namespace framesig
