#include "recorded_lines.h"

#include <sys/stat.h>

namespace framesig_python {

namespace {
// A recorded line is eight hexadecimal digits and a line feed.
constexpr int kLineSize = 32;
}  // namespace

void RecordedLines::Open(const std::string &path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return;
  }
  file_ = fopen(path.c_str(), "r");
}

bool RecordedLines::Next(uint32_t *crc) {
  if (file_ == nullptr) {
    return false;
  }
  // The end of the file was reached after the previous line; the writer has
  // added the next one since.
  clearerr(file_);
  char line[kLineSize];
  unsigned value = 0;
  if (fgets(line, sizeof line, file_) == nullptr || sscanf(line, "%x", &value) != 1) {
    return false;
  }
  *crc = value;
  return true;
}

void RecordedLines::Close() {
  if (file_ != nullptr) {
    fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace framesig_python
