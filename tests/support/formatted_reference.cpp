/*
 * Reads reference values and MISR lines with fscanf, and searches a stream for a CRC or a set of
 * MISR lines. Both searches rewind first and then call the matching reader until something agrees
 * or reading stops. Numbers go into 64-bit variables and are range-checked before they are
 * narrowed. The stream position is part of the result: just after a matching CRC, or back at the
 * start of a matching set.
 */
#include "formatted_reference.h"

#include <sys/types.h>

#include "core/reference_end.h"

namespace framesig_test {

namespace {

constexpr unsigned long long kLargestWord = 0xFFFFFFFFull;
constexpr long long kSmallestDecimal = -2147483648LL;
constexpr long long kLargestDecimal = 4294967295LL;
constexpr int kColumns = 13;
constexpr int kTitleLineBufferSize = 256;

// The two "%n" counts surround the number and do not add to fscanf's result. For "  123," they
// give 2 and 5, so the number is 3 characters long.
#define FORMATTED_FIRST_COLUMN " %n%lld%n"
#define FORMATTED_OTHER_COLUMNS                                                          \
  "%*c %llx%*c %llx%*c %llx%*c %llx%*c %lld%*c %lld%*c %lld%*c %lld%*c %lld%*c %lld%*c " \
  "%lld%*c %lld%*c"

bool FitsColumn(int column, unsigned long long value) {
  if (column >= 1 && column <= 4) {
    return value <= kLargestWord;
  }
  // Decimal columns accept signed and unsigned 32-bit numbers: -1 passes and is later stored as
  // 4294967295, while 4294967296 is refused.
  const long long number = static_cast<long long>(value);
  return number >= kSmallestDecimal && number <= kLargestDecimal;
}

}  // namespace

StreamPair::~StreamPair() {
  for (FILE *stream : {ours_, oracle_}) {
    if (stream != nullptr) {
      fclose(stream);
    }
  }
}

void StreamPair::OpenFile(const std::string &path) {
  ours_ = fopen(path.c_str(), "r");
  oracle_ = fopen(path.c_str(), "r");
}

void StreamPair::OpenMemory(std::string &bytes) {
  // fmemopen reads the caller's string in place, so bytes must outlive the streams and must not be
  // resized.
  ours_ = fmemopen(bytes.data(), bytes.size(), "r");
  oracle_ = fmemopen(bytes.data(), bytes.size(), "r");
}

bool FormattedReadCrc(FILE *file, uint32_t *value) {
  int blanks = 0;
  int taken = 0;
  unsigned long long read = 0;
  if (fscanf(file, " %n%llx%n", &blanks, &read, &taken) != 1) {
    return false;
  }
  if (read > kLargestWord) {
    framesig::EndReferenceAtNumber(file, taken - blanks);
    return false;
  }
  *value = static_cast<uint32_t>(read);
  return true;
}

bool FormattedSearchCrc(FILE *file, uint32_t crc, uint32_t *last) {
  fseeko(file, 0, SEEK_SET);
  bool read = false;
  // Without read, a *last that already equalled crc would count as found before anything was read.
  // A final value with no line feed sets the end flag and stops the loop, but is still compared
  // below.
  while (!(read && *last == crc) && feof(file) == 0) {
    if (!FormattedReadCrc(file, last)) {
      break;
    }
    read = true;
  }
  return read && *last == crc;
}

int FormattedReadMisrLine(FILE *file, VideoMISRRecord &record, uint32_t field, uint32_t buffer) {
  if (buffer >= VIDEO_MISR_MAX_BUFFERS || field > 1) {
    return 0;
  }
  long long frameNum = 0;
  unsigned long long signatures[4] = {};
  long long header[8] = {};
  int blanks = 0;
  int taken = 0;
  // The frame number is read on its own so that one out of range can be dealt with before the rest
  // of the line is consumed.
  const int first = fscanf(file, FORMATTED_FIRST_COLUMN, &blanks, &frameNum, &taken);
  if (first < 1) {
    return first;
  }
  if (!FitsColumn(0, static_cast<unsigned long long>(frameNum))) {
    framesig::EndReferenceAtNumber(file, taken - blanks);
    return 0;
  }
  const int others = fscanf(file, FORMATTED_OTHER_COLUMNS, &signatures[0], &signatures[1],
                            &signatures[2], &signatures[3], &header[0], &header[1], &header[2],
                            &header[3], &header[4], &header[5], &header[6], &header[7]);
  // others is EOF, a negative number, when the input ends after the first column; it then adds no
  // columns.
  int converted = first + (others > 0 ? others : 0);
  VideoMISRField &target = record.fields[field];
  uint32_t *const columns[kColumns] = {&record.frameNum,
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
  unsigned long long values[kColumns] = {static_cast<unsigned long long>(frameNum)};
  for (int i = 0; i < 4; ++i) {
    values[1 + i] = signatures[i];
  }
  for (int i = 0; i < 8; ++i) {
    values[5 + i] = static_cast<unsigned long long>(header[i]);
  }
  for (int column = 0; column < converted && column < kColumns; ++column) {
    if (!FitsColumn(column, values[column])) {
      // With a width out of range, column 5, the result is 5 and only columns 0 to 4 are stored.
      converted = column;
      break;
    }
    *columns[column] = static_cast<uint32_t>(values[column]);
  }
  return converted;
}

int32_t FormattedFindMisrSet(FILE *file, const VideoMISRRecord &fwRecord, uint32_t count) {
  fseek(file, 0, SEEK_SET);
  // As in the library, a title that cannot be read is no failure by itself.
  char title[kTitleLineBufferSize];
  const bool titled = fgets(title, sizeof title, file) != nullptr;
  static_cast<void>(titled);
  if (count == 0) {
    return VIDEO_CRC_OK;
  }
  const VideoMISRField &fw = fwRecord.fields[0];
  for (;;) {
    // Zeroed for each candidate, so signatures that a short line lacks compare as 0.
    VideoMISRRecord ref = {};
    fpos_t setStart;
    if (fgetpos(file, &setStart) != 0 || FormattedReadMisrLine(file, ref, 0, 0) < 1 ||
        feof(file) != 0) {
      return VIDEO_CRC_ERR_REF_END;
    }
    bool agrees = true;
    for (uint32_t buffer = 0; buffer < count && agrees; ++buffer) {
      agrees = ref.fields[0].dpbLuma[buffer] == fw.dpbLuma[buffer] &&
               ref.fields[0].dpbChroma[buffer] == fw.dpbChroma[buffer];
      // With count 2, a mismatch on the first line makes the second line the next candidate, but a
      // mismatch on the second line moves on to the third.
      if (agrees && buffer + 1 < count && FormattedReadMisrLine(file, ref, 0, buffer + 1) < 1) {
        return VIDEO_CRC_ERR_REF_END;
      }
    }
    if (agrees) {
      return fsetpos(file, &setStart) == 0 ? VIDEO_CRC_OK : VIDEO_CRC_ERR_REF_END;
    }
  }
}

}  // namespace framesig_test
