#include "misr_file.h"

#include "misr_record.h"

namespace framesig {

namespace {

// Pictures whose flags have bit 0 or 1 set are recorded without
// second-field lines.
constexpr uint32_t kNoSecondFieldFlags = 0x3;

// The line formats are macros so that the compiler checks every call's
// arguments against them.
#define MISR_LINE_OUTPUT_FORMAT "%d, %08x, %08x, %08x, %08x, %d, %d, %d, %d, %d, %d, %d, %d\n"
#define MISR_LINE_INPUT_FORMAT \
  " %d%*c %x%*c %x%*c %x%*c %x%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c"

// Decimal columns are signed 32-bit numbers in the file.
int Signed(uint32_t word) {
  return static_cast<int>(static_cast<int32_t>(word));
}

void WriteLine(FILE *file, const VideoMISRRecord &record, const VideoMISRField &field,
               uint32_t buffer) {
  fprintf(file, MISR_LINE_OUTPUT_FORMAT, Signed(record.frameNum), field.dpbLuma[buffer],
          field.dpbChroma[buffer], field.opbLuma[buffer], field.opbChroma[buffer],
          Signed(record.width), Signed(record.height), Signed(record.cropWidth),
          Signed(record.cropHeight), Signed(record.cropX), Signed(record.cropY),
          Signed(record.bitDepthY), Signed(record.bitDepthC));
}

}  // namespace

void MisrFileWriteTitle(FILE *file) {
  fwrite(VIDEO_CRC_MISR_HEADER, kMisrHeaderSize, 1, file);
}

bool MisrFileSkipTitle(FILE *file) {
  char line[kTitleLineBufferSize] = {};
  return fgets(line, sizeof line, file) != nullptr;
}

bool MisrSetHasSecondFieldLines(const VideoMISRRecord &record, uint32_t pictureFlags) {
  const VideoMISRField &second = record.fields[kSecondField];
  return (pictureFlags & kNoSecondFieldFlags) == 0 && second.dpbLuma[0] != 0 &&
         second.dpbChroma[0] != 0;
}

void MisrFileWriteSet(FILE *file, const VideoMISRRecord &record, uint32_t pictureFlags) {
  const bool secondFieldLines = MisrSetHasSecondFieldLines(record, pictureFlags);
  const uint32_t count = MisrFieldBufferCount(record.fields[kFirstField]);
  for (uint32_t buffer = 0; buffer < count; ++buffer) {
    WriteLine(file, record, record.fields[kFirstField], buffer);
    if (secondFieldLines) {
      WriteLine(file, record, record.fields[kSecondField], buffer);
    }
  }
}

int MisrFileReadLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  if (buffer >= VIDEO_MISR_MAX_BUFFERS || field > kSecondField) {
    return 0;
  }
  // The numbers land in locals of the types the conversions need and are
  // copied into the record only as far as the read converted them.
  int frameNum = 0;
  unsigned dpbLuma = 0;
  unsigned dpbChroma = 0;
  unsigned opbLuma = 0;
  unsigned opbChroma = 0;
  int header[8] = {};  // width to bitDepthC, in column order
  const int converted = fscanf(file, MISR_LINE_INPUT_FORMAT, &frameNum, &dpbLuma, &dpbChroma,
                               &opbLuma, &opbChroma, &header[0], &header[1], &header[2], &header[3],
                               &header[4], &header[5], &header[6], &header[7]);

  VideoMISRField &target = record.fields[field];
  uint32_t *const columns[kMisrLineColumns] = {&record.frameNum,
                                               &target.dpbLuma[buffer],
                                               &target.dpbChroma[buffer],
                                               &target.opbLuma[buffer],
                                               &target.opbChroma[buffer],
                                               &record.width,
                                               &record.height,
                                               &record.cropWidth,
                                               &record.cropHeight,
                                               &record.cropX,
                                               &record.cropY,
                                               &record.bitDepthY,
                                               &record.bitDepthC};
  const uint32_t values[kMisrLineColumns] = {static_cast<uint32_t>(frameNum),
                                             dpbLuma,
                                             dpbChroma,
                                             opbLuma,
                                             opbChroma,
                                             static_cast<uint32_t>(header[0]),
                                             static_cast<uint32_t>(header[1]),
                                             static_cast<uint32_t>(header[2]),
                                             static_cast<uint32_t>(header[3]),
                                             static_cast<uint32_t>(header[4]),
                                             static_cast<uint32_t>(header[5]),
                                             static_cast<uint32_t>(header[6]),
                                             static_cast<uint32_t>(header[7])};
  for (int column = 0; column < converted && column < kMisrLineColumns; ++column) {
    *columns[column] = values[column];
  }
  return converted;
}

}  // namespace framesig
