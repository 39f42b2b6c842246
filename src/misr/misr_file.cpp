#include "misr_file.h"

#include "core/reference_end.h"
#include "misr_record.h"

namespace framesig {

namespace {

// Pictures whose flags have bit 0 or 1 set are recorded without
// second-field lines.
constexpr uint32_t kNoSecondFieldFlags = 0x3;

// The line formats are macros so that the compiler checks every call's
// arguments against them.
#define MISR_LINE_OUTPUT_FORMAT "%d, %08x, %08x, %08x, %08x, %d, %d, %d, %d, %d, %d, %d, %d\n"
// Numbers are read 64 bits wide: converting one that does not fit its
// target is undefined, and a value beyond 32 bits must not be taken as its
// low 32 bits (a corrupted signature would then compare equal). The first
// column is read on its own, with the characters it took counted (%n), so
// that a number there that does not fit can be put back cheaply.
#define MISR_FIRST_COLUMN_FORMAT " %n%lld%n"
#define MISR_OTHER_COLUMNS_FORMAT                                                        \
  "%*c %llx%*c %llx%*c %llx%*c %llx%*c %lld%*c %lld%*c %lld%*c %lld%*c %lld%*c %lld%*c " \
  "%lld%*c %lld%*c"

// Columns 2 to 5 are signatures; the others decimal words.
constexpr int kFirstSignatureColumn = 1;
constexpr int kLastSignatureColumn = 4;

// A decimal column holds a 32-bit word written signed; its unsigned
// spelling is accepted too.
constexpr long long kSmallestDecimal = -2147483648LL;
constexpr long long kLargestDecimal = 4294967295LL;
constexpr unsigned long long kLargestSignature = 0xFFFFFFFFull;

bool FitsColumn(int column, unsigned long long value) {
  if (column >= kFirstSignatureColumn && column <= kLastSignatureColumn) {
    return value <= kLargestSignature;
  }
  const long long number = static_cast<long long>(value);
  return number >= kSmallestDecimal && number <= kLargestDecimal;
}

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
  // The numbers land in 64-bit locals and are copied into the record only as
  // far as the read converted them and each fits its 32-bit word.
  long long frameNum = 0;
  unsigned long long dpbLuma = 0;
  unsigned long long dpbChroma = 0;
  unsigned long long opbLuma = 0;
  unsigned long long opbChroma = 0;
  long long header[8] = {};  // width to bitDepthC, in column order
  int blanks = 0;
  int taken = 0;
  const int first = fscanf(file, MISR_FIRST_COLUMN_FORMAT, &blanks, &frameNum, &taken);
  if (!MisrLineWasRead(first)) {
    return first;
  }
  // A first column that does not fit ends the reference, as text that is no
  // number does.
  if (!FitsColumn(0, static_cast<unsigned long long>(frameNum))) {
    EndReferenceAtNumber(file, taken - blanks);
    return 0;
  }
  const int others = fscanf(file, MISR_OTHER_COLUMNS_FORMAT, &dpbLuma, &dpbChroma, &opbLuma,
                            &opbChroma, &header[0], &header[1], &header[2], &header[3], &header[4],
                            &header[5], &header[6], &header[7]);
  int converted = first + (others > 0 ? others : 0);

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
  const unsigned long long values[kMisrLineColumns] = {static_cast<unsigned long long>(frameNum),
                                                       dpbLuma,
                                                       dpbChroma,
                                                       opbLuma,
                                                       opbChroma,
                                                       static_cast<unsigned long long>(header[0]),
                                                       static_cast<unsigned long long>(header[1]),
                                                       static_cast<unsigned long long>(header[2]),
                                                       static_cast<unsigned long long>(header[3]),
                                                       static_cast<unsigned long long>(header[4]),
                                                       static_cast<unsigned long long>(header[5]),
                                                       static_cast<unsigned long long>(header[6]),
                                                       static_cast<unsigned long long>(header[7])};
  // A number that does not fit ends the conversion at its column, as a
  // character that cannot begin a number does.
  for (int column = 0; column < converted && column < kMisrLineColumns; ++column) {
    if (!FitsColumn(column, values[column])) {
      converted = column;
      break;
    }
    *columns[column] = static_cast<uint32_t>(values[column]);
  }
  return converted;
}

}  // namespace framesig
