#include "misr_file.h"

#include "misr_record.h"

namespace framesig {

namespace {

// Pictures whose flags have bit 0 or 1 set are recorded without
// second-field lines.
constexpr uint32_t kNoSecondFieldFlags = 0x3;

// The line format is a macro so that the compiler checks every call's
// arguments against it.
#define MISR_LINE_OUTPUT_FORMAT "%d, %08x, %08x, %08x, %08x, %d, %d, %d, %d, %d, %d, %d, %d\n"

// Columns 2 to 5 are signatures; the others decimal words.
constexpr int kFirstSignatureColumn = 1;
constexpr int kLastSignatureColumn = 4;

// A decimal column holds a 32-bit word written signed; its unsigned
// spelling is accepted too.
constexpr int64_t kSmallestDecimal = INT32_MIN;
constexpr int64_t kLargestDecimal = UINT32_MAX;
constexpr uint64_t kLargestSignature = UINT32_MAX;

// value is what the column's conversion gave: an unsigned 64-bit number for
// a signature, the bits of a signed one for a decimal.
bool FitsColumn(int column, uint64_t value) {
  if (column >= kFirstSignatureColumn && column <= kLastSignatureColumn) {
    return value <= kLargestSignature;
  }
  const int64_t number = static_cast<int64_t>(value);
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

// Reads as fscanf(" %lld") for the first column and then
// fscanf("%*c %llx%*c %llx%*c %llx%*c %llx%*c %lld%*c ... %lld%*c") would, the
// decimal columns of the second read being columns 6 to 13: the second
// read's conversions count only when it converts something, and a number
// that does not fit its column is cut off only after the whole line was read.
int MisrLineReader::Read(VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  if (buffer >= VIDEO_MISR_MAX_BUFFERS || field > kSecondField) {
    return 0;
  }
  uint64_t values[kMisrLineColumns] = {};
  ScannedNumber number;
  const Scan first = scanner_.Decimal(&number);
  if (first != Scan::kNumber) {
    return first == Scan::kEnd ? EOF : 0;
  }
  // A first column that does not fit ends the reference, as text that is no
  // number does.
  if (!FitsColumn(0, number.value)) {
    scanner_.EndAtNumber(number);
    return 0;
  }
  values[0] = number.value;
  int converted = 1;
  for (int column = 1; column < kMisrLineColumns; ++column) {
    const bool signature = column >= kFirstSignatureColumn && column <= kLastSignatureColumn;
    if (!scanner_.SkipCharacter() ||
        (signature ? scanner_.Hex(&number) : scanner_.Decimal(&number)) != Scan::kNumber) {
      break;
    }
    values[column] = number.value;
    ++converted;
  }
  if (converted == kMisrLineColumns) {
    scanner_.SkipCharacter();
  }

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
  // A number that does not fit ends the conversion at its column, as a
  // character that cannot begin a number does.
  for (int column = 0; column < converted; ++column) {
    if (!FitsColumn(column, values[column])) {
      converted = column;
      break;
    }
    *columns[column] = static_cast<uint32_t>(values[column]);
  }
  return converted;
}

int MisrFileReadLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  MisrLineReader reader(file);
  return reader.Read(record, field, buffer);
}

}  // namespace framesig
