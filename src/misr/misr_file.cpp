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

uint32_t Word(const ScannedNumber &number) {
  return static_cast<uint32_t>(number.value);
}

// Stores columns 2 to `taken` (others[0] onwards) in the record: straight
// stores, each under a test that fails only past the last column taken.
void StoreColumns(VideoMISRRecord &record, VideoMISRField &target, uint32_t buffer,
                  const ScannedNumber *others, int taken) {
  // clang-format off
  if (taken > 1) target.dpbLuma[buffer] = Word(others[0]);
  if (taken > 2) target.dpbChroma[buffer] = Word(others[1]);
  if (taken > 3) target.opbLuma[buffer] = Word(others[2]);
  if (taken > 4) target.opbChroma[buffer] = Word(others[3]);
  if (taken > 5) record.width = Word(others[4]);
  if (taken > 6) record.height = Word(others[5]);
  if (taken > 7) record.cropWidth = Word(others[6]);
  if (taken > 8) record.cropHeight = Word(others[7]);
  if (taken > 9) record.cropX = Word(others[8]);
  if (taken > 10) record.cropY = Word(others[9]);
  if (taken > 11) record.bitDepthY = Word(others[10]);
  if (taken > 12) record.bitDepthC = Word(others[11]);
  // clang-format on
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
  ScannedNumber number = {};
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
  int taken = 1;  // columns up to the first that does not fit
  while (taken < converted && FitsColumn(taken, others[taken - 1].value)) {
    ++taken;
  }
  StoreColumns(record, target, buffer, others, taken);
  return taken;
}

int MisrFileReadLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  MisrLineReader reader(file);
  return reader.Read(record, field, buffer);
}

}  // namespace framesig
