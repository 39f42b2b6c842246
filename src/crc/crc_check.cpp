// The per-frame entry point of a CRC checker: compute, then record or compare.
#include "core/counter.h"
#include "core/log.h"
#include "core/output.h"
#include "crc_classify.h"
#include "crc_frame.h"
#include "crc_lookup.h"
#include "crc_reference.h"
#include "framesig.h"

namespace framesig {

namespace {

// skipDuplicates passes over repeated reference entries only when it is
// exactly this value; the pending count accepts any nonzero value.
constexpr uint32_t kSkipDuplicatesOn = 1;

int32_t RecordFrame(VideoCRCCheckerHandle *handle, uint32_t crc, int32_t *match) {
  const off_t frameStart = BeginRecordedFrame(handle);
  WriteReferenceValue(handle->file, crc);
  handle->frameCount = CountUp(handle->frameCount);
  // The line is flushed before the call returns; a frame that could not be
  // written is reported rather than silently missing from the reference.
  const int32_t status = CommitRecordedFrame(handle, frameStart);
  *match = status == VIDEO_CRC_OK ? 1 : 0;
  return status;
}

// Reads the entry this frame is compared with. Sequential: the next one,
// counting the frame; search: the first equal to crc, from the start.
int32_t ReadComparedEntry(VideoCRCCheckerHandle *handle, const uint8_t *frame, uint32_t crc,
                          ReferenceEntry *entry) {
  if (handle->checkMode != VIDEO_CRC_CHECK_SEQUENTIAL) {
    LOG_DEBUG("Searching in file for %x", crc);
    const bool found = SearchReference(handle->file, crc, entry);
    LOG_INFO("Searching in file entry found %d, crc: 0x%x file_offset 0x%llx buffer %p",
             found ? 1 : 0, crc, static_cast<unsigned long long>(ftello(handle->file)),
             static_cast<const void *>(frame));
    return VIDEO_CRC_OK;
  }
  handle->frameCount = CountUp(handle->frameCount);
  return ReadEntry(handle->file, entry) ? VIDEO_CRC_OK : VIDEO_CRC_ERR_REF_END;
}

// A decoder that repeats a frame is not out of step when the reference holds
// the repeat too: with skipDuplicates, entries equal to the previous frame's
// CRC are passed over, and the frame counter catches up once.
void PassRepeatsOfPreviousFrame(VideoCRCCheckerHandle *handle, uint32_t crc,
                                ReferenceEntry *entry) {
  if (handle->skipDuplicates != kSkipDuplicatesOn || !entry->read || entry->value == crc ||
      entry->value != handle->prevCrc) {
    return;
  }
  handle->frameCount = CountUp(handle->frameCount);
  PassRepeatedEntries(handle->file, handle->prevCrc, entry);
}

int32_t CompareFrame(VideoCRCCheckerHandle *handle, const uint8_t *frame, uint32_t crc,
                     int32_t *match) {
  ReferenceEntry entry;
  int32_t status = ReadComparedEntry(handle, frame, crc, &entry);
  PassRepeatsOfPreviousFrame(handle, crc, &entry);

  const bool matched = EntryMatches(entry, crc);
  if (matched) {
    LOG_INFO("CRC Match Found!! Calculated CRC:0x%x buffer %p", crc,
             static_cast<const void *>(frame));
    LOG_INFO(PROGRESS_PASSED);
  } else {
    LOG_DEBUG("CRC Mismatch Found!! Calculated CRC:0x%x RefCRC:0x%x @ cnt=%d buffer %p", crc,
              entry.value, static_cast<int>(handle->frameCount), static_cast<const void *>(frame));
    if (handle->checkMode == VIDEO_CRC_CHECK_SEQUENTIAL && status == VIDEO_CRC_OK) {
      const MismatchClass mismatch =
          ClassifyMismatch(handle->file, handle->frameCount, handle->prevCrc, frame, crc);
      status = mismatch.status;
      if (status == VIDEO_CRC_ERR_DUPLICATE) {
        // Kept for clients that read the count back through getPrev; no
        // progress mark, and the match flag stays 0.
        handle->prevCrc = mismatch.duplicateCount;
        return status;
      }
    }
    LOG_INFO(PROGRESS_FAILED);
  }
  *match = matched ? 1 : 0;
  handle->prevCrc = crc;
  return status;
}

}  // namespace

}  // namespace framesig

extern "C" FRAMESIG_API int32_t VideoCRCCheckerCheckCRCofYUVframe(VideoCRCCheckerHandle *handle,
                                                                  const uint8_t *frame, void *info,
                                                                  int32_t semiPlanar,
                                                                  int32_t *match) {
  *match = 0;
  const VideoCRCFrameInfo &geometry = *static_cast<const VideoCRCFrameInfo *>(info);
  LOG_INFO("CRCresCROP: %u %u %u %u %u %u", geometry.cropX, geometry.cropY, geometry.cropWidth,
           geometry.cropHeight, geometry.width, geometry.height);
  uint32_t crc = 0;
  if (!framesig::ComputeFrameCrc(handle, frame, geometry, semiPlanar != 0, &crc)) {
    return VIDEO_CRC_ERR_UNSUPPORTED;
  }
  if (handle->file == nullptr) {
    return VIDEO_CRC_OK;  // nothing bound: the CRC is only computed
  }
  if (handle->generate != 0) {
    return framesig::RecordFrame(handle, crc, match);
  }
  return framesig::CompareFrame(handle, frame, crc, match);
}
