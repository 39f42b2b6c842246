#include "diagnosis/reference_table.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include "checker/md5_reference.h"

namespace framesig::host {

namespace {

constexpr unsigned long long kLargestCrc = 0xFFFFFFFFull;
// A recorded CRC reference line: eight digits and a line feed.
constexpr long kRecordedCrcLine = 9;
// The checker skips a title line of at most this many characters.
constexpr int kTitleBuffer = 256;
// Columns of a MISR line that a read must convert for it to count.
constexpr int kLeastColumns = 1;

struct CloseFile {
  void operator()(FILE *file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, CloseFile>;

bool OpenFile(const std::string &path, File *file, std::string *error) {
  file->reset(fopen(path.c_str(), "r"));
  if (!*file) {
    *error = "cannot read " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool Finished(FILE *file, const std::string &path, std::string *error) {
  if (ferror(file) != 0) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

// One line into buffer k of a field, with the checker's reading rule.
bool ReadMisrLine(FILE *file, VideoMISRRecord *record, int field, uint32_t k) {
  VideoMISRField &f = record->fields[field];
  int32_t columns[9] = {};
  const int converted = fscanf(
      file, " %d%*c %x%*c %x%*c %x%*c %x%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c",
      &columns[0], &f.dpbLuma[k], &f.dpbChroma[k], &f.opbLuma[k], &f.opbChroma[k], &columns[1],
      &columns[2], &columns[3], &columns[4], &columns[5], &columns[6], &columns[7], &columns[8]);
  if (converted < kLeastColumns) {
    return false;
  }
  // Columns not reached keep what the record held, as in the checker.
  uint32_t *header[] = {&record->frameNum,  &record->width,      &record->height,
                        &record->cropWidth, &record->cropHeight, &record->cropX,
                        &record->cropY,     &record->bitDepthY,  &record->bitDepthC};
  static const int kColumnOf[] = {1, 6, 7, 8, 9, 10, 11, 12, 13};
  for (int i = 0; i < 9; ++i) {
    if (converted >= kColumnOf[i]) {
      *header[i] = static_cast<uint32_t>(columns[i]);
    }
  }
  return true;
}

bool ReadMisrSet(FILE *file, const MisrShape &shape, VideoMISRRecord *record) {
  *record = VideoMISRRecord{};
  for (uint32_t k = 0; k < shape.buffers; ++k) {
    if (!ReadMisrLine(file, record, 0, k) ||
        (shape.secondField && !ReadMisrLine(file, record, 1, k))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadCrcReference(const std::string &path, SignatureTable *table, std::string *error) {
  File file;
  if (!OpenFile(path, &file, error)) {
    return false;
  }
  struct stat info = {};
  if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
    table->Reserve(static_cast<size_t>(info.st_size / kRecordedCrcLine + 1));
  }
  unsigned long long value = 0;
  // A number beyond 32 bits is no CRC: it ends the reference like a token
  // that is not a number.
  while (fscanf(file.get(), " %llx", &value) == 1 && value <= kLargestCrc) {
    table->Add(value);
  }
  return Finished(file.get(), path, error);
}

bool ReadMisrReference(const std::string &path, const MisrShape &shape, SignatureTable *table,
                       std::string *error, std::vector<MisrSignature> *firstBuffers) {
  File file;
  if (!OpenFile(path, &file, error)) {
    return false;
  }
  char title[kTitleBuffer] = {};
  if (fgets(title, sizeof title, file.get()) == nullptr) {
    return Finished(file.get(), path, error);
  }
  if (shape.buffers == 0) {
    return true;
  }
  VideoMISRRecord record;
  while (ReadMisrSet(file.get(), shape, &record)) {
    table->Add(MisrSetKey(record, shape));
    if (firstBuffers != nullptr) {
      const VideoMISRField &field = record.fields[0];
      firstBuffers->push_back(MisrSignature{field.dpbLuma[0], field.dpbChroma[0], field.opbLuma[0],
                                            field.opbChroma[0]});
    }
  }
  return Finished(file.get(), path, error);
}

bool ReadMd5Table(const std::string &path, SignatureTable *table, std::string *error) {
  Md5Reference reference;
  if (!ReadMd5Reference(path, path, &reference, error)) {
    return false;
  }
  table->Reserve(reference.frames.size());
  for (const Md5Entry &entry : reference.frames) {
    table->Add(Md5Key(entry.digest));
  }
  return true;
}

}  // namespace framesig::host
