#include "misr_set.h"

#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include "core/log.h"
#include "misr_compare.h"
#include "misr_file.h"
#include "misr_record.h"

namespace framesig {

namespace {

// pictureFlags bits the set read looks at.
constexpr uint32_t kSkipOpbFlag = 0x1;
constexpr uint32_t kSingleBufferFlags = 0x30;

constexpr int32_t kReportMismatch = 1;

bool ReadLine(MisrLineReader &reader, VideoMISRRecord *record, uint32_t field,
              uint32_t buffer) {
  return MisrLineWasRead(reader.Read(*record, field, buffer));
}

bool DpbAgrees(const VideoMISRField &ref, const VideoMISRField &fw, uint32_t buffer) {
  return ref.dpbLuma[buffer] == fw.dpbLuma[buffer] && ref.dpbChroma[buffer] == fw.dpbChroma[buffer];
}

enum class Candidate { kAgrees, kDiffers, kEnded };

// Reads the rest of a candidate whose first line is already in refRecord's
// buffer 0, one line per buffer while the DPB signatures agree.
Candidate MatchCandidate(MisrLineReader &reader, VideoMISRRecord *refRecord,
                         const VideoMISRRecord *fwRecord, uint32_t count) {
  const VideoMISRField &fw = fwRecord->fields[kFirstField];
  const VideoMISRField &ref = refRecord->fields[kFirstField];
  for (uint32_t buffer = 0; buffer < count; ++buffer) {
    if (!DpbAgrees(ref, fw, buffer)) {
      return Candidate::kDiffers;
    }
    if (buffer + 1 < count && !ReadLine(reader, refRecord, kFirstField, buffer + 1)) {
      return Candidate::kEnded;
    }
  }
  return Candidate::kAgrees;
}

// Reads candidates from the current position until one has fwRecord's
// first-field DPB signatures; *setStart receives its offset. A failed
// candidate is not retried from its second line: the next one begins after
// the last line it read.
Candidate FindCandidate(FILE *file, VideoMISRRecord *refRecord, const VideoMISRRecord *fwRecord,
                        uint32_t count, off_t *setStart) {
  MisrLineReader reader(file);
  for (;;) {
    *setStart = reader.Position();
    if (*setStart < 0 || !ReadLine(reader, refRecord, kFirstField, 0)) {
      return Candidate::kEnded;
    }
    // A candidate whose first line ends the file without a line end is not taken.
    if (reader.AtEnd()) {
      return Candidate::kEnded;
    }
    const Candidate candidate = MatchCandidate(reader, refRecord, fwRecord, count);
    if (candidate != Candidate::kDiffers) {
      return candidate;
    }
  }
}

// Rewinds and leaves the file at the start of the first run of `count` lines
// whose first-field DPB signatures are fwRecord's buffers 0 to count-1.
int32_t FindSet(FILE *file, VideoMISRRecord *refRecord, const VideoMISRRecord *fwRecord,
                uint32_t count) {
  fseeko(file, 0, SEEK_SET);
  MisrFileSkipTitle(file);
  if (count == 0) {
    // Nothing to match: the set is taken to start at the first data line.
    LOG_DEBUG("MISR Set Found in Ref MISR File");
    return VIDEO_CRC_OK;
  }
  off_t setStart = -1;
  if (FindCandidate(file, refRecord, fwRecord, count, &setStart) != Candidate::kAgrees) {
    return VIDEO_CRC_ERR_REF_END;
  }
  LOG_DEBUG("MISR Set Found in Ref MISR File");
  return fseeko(file, setStart, SEEK_SET) == 0 ? VIDEO_CRC_OK : VIDEO_CRC_ERR_REF_END;
}

int32_t ReadSet(FILE *file, VideoMISRRecord *refRecord, uint32_t count, bool secondFieldLines) {
  MisrLineReader reader(file);
  for (uint32_t buffer = 0; buffer < count; ++buffer) {
    if (!ReadLine(reader, refRecord, kFirstField, buffer) ||
        (secondFieldLines && !ReadLine(reader, refRecord, kSecondField, buffer))) {
      return VIDEO_CRC_ERR_REF_END;
    }
  }
  refRecord->bitDepthY = VideoMISRBitDepthToCode(refRecord->bitDepthY);
  refRecord->bitDepthC = VideoMISRBitDepthToCode(refRecord->bitDepthC);
  return VIDEO_CRC_OK;
}

// Lists one field's DPB luma signatures, each line after prefix.
void ListDpbLuma(const char *prefix, const VideoMISRField &ref, const VideoMISRField &fw) {
  const uint32_t count = MisrFieldBufferCount(fw);
  for (uint32_t buffer = 0; buffer < count; ++buffer) {
    LOG_ERROR("%sDPBLuma  [%d]  Ref:%x   FW:%x", prefix, static_cast<int>(buffer),
              ref.dpbLuma[buffer], fw.dpbLuma[buffer]);
  }
}

int32_t ReadAndCompareSet(VideoCRCCheckerHandle *handle, VideoMISRRecord *refRecord,
                          VideoMISRRecord *fwRecord, uint32_t pixelFormat, uint32_t pictureFlags,
                          MisrSetMode mode) {
  FILE *const file = handle->file;
  memset(refRecord, 0, sizeof *refRecord);
  const int32_t skipOpb =
      pixelFormat != VIDEO_MISR_PIXEL_FORMAT_NV12 || (pictureFlags & kSkipOpbFlag) != 0;
  const bool singleBuffer = (pictureFlags & kSingleBufferFlags) != 0;
  const uint32_t count = MisrFieldBufferCount(fwRecord->fields[kFirstField]);

  if (mode == MisrSetMode::kSearch) {
    const int32_t status = FindSet(file, refRecord, fwRecord, singleBuffer ? 1 : count);
    if (status != VIDEO_CRC_OK) {
      return status;
    }
  }
  const bool secondFieldLines = MisrSetHasSecondFieldLines(*fwRecord, pictureFlags);
  refRecord->fields[kFirstField].bufferCount = count;
  if (count == 0) {
    return VIDEO_CRC_ERR_BAD_PARAM;
  }
  const int32_t status = ReadSet(file, refRecord, count, secondFieldLines);
  if (status != VIDEO_CRC_OK) {
    return status;
  }

  if (singleBuffer) {
    fwRecord->fields[kFirstField].bufferCount = 1;
  }
  if (VideoCRCCheckerCompareMISR(fwRecord, refRecord, kFirstField, skipOpb, kReportMismatch) !=
      VIDEO_CRC_OK) {
    ListDpbLuma("", refRecord->fields[kFirstField], fwRecord->fields[kFirstField]);
    return VIDEO_CRC_ERR_MISR_MISMATCH;
  }
  if (!secondFieldLines) {
    return VIDEO_CRC_OK;
  }
  if (singleBuffer) {
    fwRecord->fields[kSecondField].bufferCount = 1;
  }
  if (VideoCRCCheckerCompareMISR(fwRecord, refRecord, kSecondField, skipOpb, kReportMismatch) ==
      VIDEO_CRC_OK) {
    return VIDEO_CRC_OK;
  }
  ListDpbLuma("#1 ", refRecord->fields[kFirstField], fwRecord->fields[kFirstField]);
  ListDpbLuma("#2 ", refRecord->fields[kSecondField], fwRecord->fields[kSecondField]);
  return VIDEO_CRC_ERR_MISR_MISMATCH;
}

}  // namespace

}  // namespace framesig

int32_t VideoCRCCheckerReadRefMISRSet(VideoCRCCheckerHandle *handle, VideoMISRRecord *refRecord,
                                      VideoMISRRecord *fwRecord, uint32_t pixelFormat,
                                      uint32_t pictureFlags, framesig::MisrSetMode mode) {
  return framesig::ReadAndCompareSet(handle, refRecord, fwRecord, pixelFormat, pictureFlags, mode);
}
