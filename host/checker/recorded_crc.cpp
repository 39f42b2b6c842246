#include "checker/recorded_crc.h"

#include <sys/stat.h>

namespace framesig::host {

namespace {
// A recorded line is eight hexadecimal digits and a line feed.
constexpr int kLineSize = 32;
}  // namespace

RecordedCrc::~RecordedCrc() {
  Close();
}

void RecordedCrc::Close() {
  if (file_ != nullptr) {
    fclose(file_);
    file_ = nullptr;
  }
}

void RecordedCrc::Open(const std::string &path) {
  // Only a regular file is read back: a reader on a pipe or device would
  // take the lines meant for someone else, or read what was never written.
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return;
  }
  file_ = fopen(path.c_str(), "r");
}

bool RecordedCrc::Next(uint32_t *crc) {
  if (file_ == nullptr) {
    return false;
  }
  // The end of the file is reached after every line; the writer has added
  // the next one since.
  clearerr(file_);
  char line[kLineSize];
  unsigned value = 0;
  if (fgets(line, sizeof line, file_) == nullptr || sscanf(line, "%x", &value) != 1) {
    return false;
  }
  *crc = value;
  return true;
}

}  // namespace framesig::host
