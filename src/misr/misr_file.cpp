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

namespace {

// Columns 2 to 13 as one formatted read takes them: signatures in hex.
constexpr bool kHexColumns[kMisrLineColumns - 1] = {true,  true,  true,  true,  false, false,
                                                    false, false, false, false, false, false};

// The word column `column` of a line lands in.
uint32_t *ColumnWord(VideoMISRRecord &record, VideoMISRField &target, uint32_t buffer, int column) {
  switch (column) {
    case 0:
      return &record.frameNum;
    case 1:
      return &target.dpbLuma[buffer];
    case 2:
      return &target.dpbChroma[buffer];
    case 3:
      return &target.opbLuma[buffer];
    case 4:
      return &target.opbChroma[buffer];
    case 5:
      return &record.width;
    case 6:
      return &record.height;
    case 7:
      return &record.cropWidth;
    case 8:
      return &record.cropHeight;
    case 9:
      return &record.cropX;
    case 10:
      return &record.cropY;
    case 11:
      return &record.bitDepthY;
    default:
      return &record.bitDepthC;
  }
}

}  // namespace

// Reads as fscanf(" %lld") for the first column and then
// fscanf("%*c %llx%*c %llx%*c %llx%*c %llx%*c %lld%*c ... %lld%*c") would, the
// decimal columns of the second read being columns 6 to 13: a number that
// does not fit its column ends the columns taken, but the read goes on to
// the end of the line as formatted input's does.
int MisrLineReader::Read(VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  if (buffer >= VIDEO_MISR_MAX_BUFFERS || field > kSecondField) {
    return 0;
  }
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
  VideoMISRField &target = record.fields[field];
  record.frameNum = static_cast<uint32_t>(number.value);
  ScannedNumber others[kMisrLineColumns - 1];
  const int converted = 1 + scanner_.SkippedNumbers(kHexColumns, kMisrLineColumns - 1, others);
  int taken = 1;  // columns stored: up to the first that does not fit
  for (; taken < converted && FitsColumn(taken, others[taken - 1].value); ++taken) {
    *ColumnWord(record, target, buffer, taken) = static_cast<uint32_t>(others[taken - 1].value);
  }
  return taken;
}

int MisrFileReadLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  MisrLineReader reader(file);
  return reader.Read(record, field, buffer);
}

}  // namespace framesig
