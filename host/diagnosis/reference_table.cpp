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

// One line's columns, with the checker's reading rule: columns not reached
// keep what the previous line left, as in the checker's record.
bool ReadMisrLine(FILE *file, VideoMISRRecord *record, MisrLineWords *words) {
  int32_t columns[9] = {};
  const int converted =
      fscanf(file, " %d%*c %x%*c %x%*c %x%*c %x%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c %d%*c",
             &columns[0], &words->dpbLuma, &words->dpbChroma, &words->opbLuma, &words->opbChroma,
             &columns[1], &columns[2], &columns[3], &columns[4], &columns[5], &columns[6],
             &columns[7], &columns[8]);
  if (converted < kLeastColumns) {
    return false;
  }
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

// Cuts the reference's lines into sets. A decoder that numbers its frames
// writes each set's lines under one frame number, so a change of number
// ends a set, whatever the frame's number of buffers and fields. A reference
// whose lines all carry one number says nothing of where its sets end: it
// is cut into sets of the first frame's shape.
class MisrSetCutter {
 public:
  MisrSetCutter(const MisrShape &shape, SignatureTable *table,
                std::vector<MisrSignature> *firstBuffers)
      : shape_(shape),
        linesPerSet_(shape.buffers * (shape.secondField ? 2 : 1)),
        table_(table),
        tableStart_(table->size()),
        firstBuffers_(firstBuffers),
        firstBuffersStart_(firstBuffers != nullptr ? firstBuffers->size() : 0),
        run_(shape),
        cut_(shape) {}

  void Add(const VideoMISRRecord &record, const MisrLineWords &words) {
    if (run_.lines() > 0 && record.frameNum != runFrame_) {
      if (!numbered_) {
        // Only the first run was cut by shape: it is one set after all.
        numbered_ = true;
        table_->Truncate(tableStart_);
        if (firstBuffers_ != nullptr) {
          firstBuffers_->resize(firstBuffersStart_);
        }
      }
      Push(run_, runFirst_, runEnd_);
      run_ = MisrSetHasher(shape_);
    }
    if (run_.lines() == 0) {
      runFrame_ = record.frameNum;
      runFirst_ = words;
    }
    run_.AddLine(words);
    runEnd_ = record;
    if (numbered_) {
      return;
    }
    if (cut_.lines() == 0) {
      cutFirst_ = words;
    }
    cut_.AddLine(words);
    if (cut_.lines() == linesPerSet_) {
      Push(cut_, cutFirst_, record);
      cut_ = MisrSetHasher(shape_);
    }
  }

  // The last run is a set of its own once the numbers have told the sets
  // apart; a set of the first frame's shape cut short is none.
  void Finish() {
    if (numbered_ && run_.lines() > 0) {
      Push(run_, runFirst_, runEnd_);
    }
  }

 private:
  void Push(const MisrSetHasher &set, const MisrLineWords &first, const VideoMISRRecord &end) {
    table_->Add(set.Key(end));
    if (firstBuffers_ != nullptr) {
      firstBuffers_->push_back(
          MisrSignature{first.dpbLuma, first.dpbChroma, first.opbLuma, first.opbChroma});
    }
  }

  const MisrShape shape_;
  const uint32_t linesPerSet_;
  SignatureTable *table_;
  const size_t tableStart_;
  std::vector<MisrSignature> *firstBuffers_;
  const size_t firstBuffersStart_;
  bool numbered_ = false;
  MisrSetHasher run_;  // the lines under the current frame number
  uint32_t runFrame_ = 0;
  MisrLineWords runFirst_;
  VideoMISRRecord runEnd_ = {};
  MisrSetHasher cut_;  // the current set of the first frame's shape
  MisrLineWords cutFirst_;
};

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
  MisrSetCutter cutter(shape, table, firstBuffers);
  VideoMISRRecord record = {};
  MisrLineWords words;
  while (ReadMisrLine(file.get(), &record, &words)) {
    cutter.Add(record, words);
  }
  cutter.Finish();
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
