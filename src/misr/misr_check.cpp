#include "misr_check.h"

#include "core/counter.h"
#include "core/log.h"
#include "core/output.h"
#include "misr_file.h"
#include "misr_payload.h"
#include "misr_record.h"
#include "misr_set.h"

namespace framesig {

namespace {

// The name the recording message shows.
constexpr char kCheckName[] = "VideoCRCCheckerCheckMISR";

// The duplicate count reported: the frame's set stands twice in a row.
constexpr uint32_t kDuplicateCount = 2;

int32_t RefuseBufferCount(const VideoMISRPayload *payload, int32_t *match) {
  LOG_ERROR("Unsupported MISR buffer count %u (at most %d)", payload->record.fields[0].bufferCount,
            VIDEO_MISR_MAX_BUFFERS);
  LOG_INFO(PROGRESS_FAILED);
  *match = 0;
  return VIDEO_CRC_ERR_BAD_PARAM;
}

int32_t RecordFrame(VideoCRCCheckerHandle *handle, VideoMISRPayload *payload, int32_t status) {
  VideoMISRRecord &record = payload->record;
  record.frameNum = handle->misrFrameNum;
  LOG_INFO("%s: FrameNum = %d", kCheckName, static_cast<int>(record.frameNum));
  handle->misrFrameNum = CountUp(handle->misrFrameNum);
  record.bitDepthY = VideoMISRCodeToBitDepth(record.bitDepthY);
  record.bitDepthC = VideoMISRCodeToBitDepth(record.bitDepthC);
  // The set is all its lines or none: a failed commit takes it out whole.
  const off_t setStart = BeginRecordedFrame(handle);
  MisrFileWriteSet(handle->file, record, payload->pictureFlags);
  // The frame is on disc before the call returns, or the call fails.
  const int32_t committed = CommitRecordedFrame(handle, setStart);
  return committed != VIDEO_CRC_OK ? committed : status;
}

int32_t ReadSet(VideoCRCCheckerHandle *handle, VideoMISRRecord *refRecord,
                VideoMISRPayload *payload, MisrSetMode mode) {
  return VideoCRCCheckerReadRefMISRSet(handle, refRecord, &payload->record, payload->pixelFormat,
                                       payload->pictureFlags, mode);
}

int32_t CompareFrame(VideoCRCCheckerHandle *handle, VideoMISRPayload *payload) {
  LOG_DEBUG("Searching in file for %x", payload->record.fields[0].dpbLuma[0]);
  MisrSetMode mode = MisrSetMode::kSearch;
  if (handle->checkMode == VIDEO_CRC_CHECK_SEQUENTIAL) {
    handle->frameCount = CountUp(handle->frameCount);
    mode = MisrSetMode::kSequential;
  }
  VideoMISRRecord refRecord;
  return ReadSet(handle, &refRecord, payload, mode);
}

struct FailureClass {
  int32_t status;
  VideoMISRRecord lastSet;  // for a duplicate: the set its test read last
};

// After a failed sequential comparison: a frame that agrees with the
// following set is a duplicate when the reference holds its set twice in a
// row, and a reordering otherwise. Any other failure keeps its status.
FailureClass ClassifyFailure(VideoCRCCheckerHandle *handle, VideoMISRPayload *payload,
                             int32_t status) {
  FailureClass result;
  if (ReadSet(handle, &result.lastSet, payload, MisrSetMode::kLookahead) != VIDEO_CRC_OK) {
    result.status = status;
    return result;
  }
  if (ReadSet(handle, &result.lastSet, payload, MisrSetMode::kSearch) == VIDEO_CRC_OK &&
      ReadSet(handle, &result.lastSet, payload, MisrSetMode::kLookahead) == VIDEO_CRC_OK) {
    LOG_DEBUG("\nDuplicate MISR count %d", static_cast<int>(kDuplicateCount));
    result.status = VIDEO_CRC_ERR_DUPLICATE;
    return result;
  }
  LOG_DEBUG("\nDisplay Reorder issue. Current Frm: %d", static_cast<int>(handle->frameCount));
  result.status = VIDEO_CRC_ERR_REORDER;
  return result;
}

bool ClassifiesFailures(const VideoCRCCheckerHandle *handle) {
  return handle->checkMode == VIDEO_CRC_CHECK_SEQUENTIAL && handle->generate == 0 &&
         handle->file != nullptr;
}

void ReportOutcome(const VideoCRCCheckerHandle *handle, int32_t status) {
  if (status != VIDEO_CRC_OK) {
    LOG_INFO(PROGRESS_FAILED);
    return;
  }
  if (handle->skipCheck != 0) {
    LOG_INFO("Skip MISR check!!");
  } else {
    LOG_INFO("MISR Match Found!!");
  }
  LOG_INFO(PROGRESS_PASSED);
}

}  // namespace

}  // namespace framesig

extern "C" int32_t VideoCRCCheckerCheckMISR(VideoCRCCheckerHandle *handle, const uint8_t *,
                                            void *info, int32_t, int32_t *match) {
  VideoMISRPayload *const payload = static_cast<VideoMISRPayload *>(info);
  if (payload->record.fields[0].bufferCount > VIDEO_MISR_MAX_BUFFERS) {
    return framesig::RefuseBufferCount(payload, match);
  }
  int32_t status = VideoMISRParsePayload(payload);
  if (handle->file != nullptr) {
    if (handle->generate != 0) {
      status = framesig::RecordFrame(handle, payload, status);
    } else if (handle->skipCheck == 0) {
      status = framesig::CompareFrame(handle, payload);
    }
  }
  if (status != VIDEO_CRC_OK && framesig::ClassifiesFailures(handle)) {
    const framesig::FailureClass failure = framesig::ClassifyFailure(handle, payload, status);
    status = failure.status;
    if (status == VIDEO_CRC_ERR_DUPLICATE) {
      // A duplicate is not a match, and it reports no progress mark.
      handle->duplicateCount = framesig::kDuplicateCount;
      handle->prevRecord = failure.lastSet;
      *match = 0;
      return status;
    }
  }
  framesig::ReportOutcome(handle, status);
  *match = status == VIDEO_CRC_OK ? 1 : 0;
  handle->prevRecord = payload->record;
  return status;
}
