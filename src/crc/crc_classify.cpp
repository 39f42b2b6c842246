#include "crc_classify.h"

#include "core/log.h"
#include "crc_lookup.h"
#include "framesig.h"

namespace framesig {

namespace {
// A CRC that occurs this often in the reference is repeated there.
constexpr uint32_t kRepeatedCount = 2;
}  // namespace

MismatchClass ClassifyMismatch(FILE *file, uint32_t frameCount, uint32_t prevCrc,
                               const uint8_t *frame, uint32_t crc) {
  // Entries are numbered like frameCount, which already counts this frame.
  uint32_t position = frameCount;
  if (!FindAhead(file, crc, &position)) {
    return {VIDEO_CRC_OK, 0};
  }
  const uint32_t repeats = CountOccurrences(file, prevCrc);
  if (repeats >= kRepeatedCount) {
    LOG_DEBUG("\nDuplicate CRC 0x%x, count %d", prevCrc, static_cast<int>(repeats));
    return {VIDEO_CRC_ERR_DUPLICATE, repeats};
  }
  LOG_DEBUG(
      "\nDisple Reorder issue. Current Frm: %d, CRC file Frm:%d Calculated CRC:0x%x buffer %p",
      static_cast<int>(frameCount), static_cast<int>(position), crc,
      static_cast<const void *>(frame));
  return {VIDEO_CRC_ERR_REORDER, 0};
}

}  // namespace framesig
