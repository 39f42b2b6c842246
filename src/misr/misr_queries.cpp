// The MISR kind's queries on its bound file, used around the frame loop.
#include <stdio.h>
#include <sys/types.h>

#include "core/counter.h"
#include "core/log.h"
#include "framesig.h"
#include "misr_compare.h"
#include "misr_file.h"
#include "misr_record.h"

namespace {

using framesig::kFirstField;

// Reads one line into a cleared line record: its frame header and buffer 0
// of the first field.
bool ReadLineRecord(framesig::MisrLineReader &reader, VideoMISRRecord *line) {
  *line = VideoMISRRecord{};
  return framesig::MisrLineWasRead(reader.Read(*line, kFirstField, 0));
}

// A line repeats the previous frame when it agrees with prevRecord as a
// one-buffer set would: buffer 0's four first-field signatures and the crop
// window. (A line carries no buffer count; compared as it stands, with a
// count of 0, only the crop window would be looked at.)
bool RepeatsPreviousFrame(VideoMISRRecord *line, const VideoMISRRecord &prevRecord) {
  constexpr int32_t kCompareFirstField = 0;
  constexpr int32_t kCompareOpb = 0;
  constexpr int32_t kSilent = 0;
  line->fields[kFirstField].bufferCount = 1;
  return VideoCRCCheckerCompareMISR(line, &prevRecord, kCompareFirstField, kCompareOpb, kSilent) ==
         VIDEO_CRC_OK;
}

}  // namespace

extern "C" {

FRAMESIG_API uint32_t VideoCRCCheckerGetPendingMISRCount(VideoCRCCheckerHandle *handle) {
  if (handle->file == nullptr) {
    return 0;
  }
  uint32_t count = 0;
  VideoMISRRecord line;
  framesig::MisrLineReader reader(handle->file);
  while (!reader.AtEnd() && ReadLineRecord(reader, &line)) {
    line.bitDepthY = VideoMISRBitDepthToCode(line.bitDepthY);
    line.bitDepthC = VideoMISRBitDepthToCode(line.bitDepthC);
    if (handle->skipDuplicates == 0 || !RepeatsPreviousFrame(&line, handle->prevRecord)) {
      count = framesig::CountUp(count);
    }
  }
  return count;
}

FRAMESIG_API uint32_t VideoCRCCheckerTotalMISRCount(VideoCRCCheckerHandle *handle) {
  FILE *const file = handle->file;
  if (file == nullptr) {
    return 0;
  }
  const off_t position = ftello(file);
  uint32_t count = 0;
  // Without the position the reading could not be undone: nothing is read.
  if (position >= 0) {
    fseeko(file, 0, SEEK_SET);
    framesig::MisrFileSkipTitle(file);
    {
      framesig::MisrLineReader reader(file);
      VideoMISRRecord line;
      while (!reader.AtEnd() && ReadLineRecord(reader, &line)) {
        count = framesig::CountUp(count);
      }
    }
    fseeko(file, position, SEEK_SET);
  }
  handle->totalCount = count;
  return count;
}

FRAMESIG_API void VideoCRCCheckerSkipFrameMISRCheck(VideoCRCCheckerHandle *handle) {
  if (handle->file == nullptr) {
    return;
  }
  LOG_DEBUG("Skipping one frame MISR Check");
  LOG_INFO(PROGRESS_SKIPPED);
  handle->frameCount = framesig::CountUp(handle->frameCount);
}

}  // extern "C"
