#include "misr_file.h"

namespace framesig {

void MisrFileWriteTitle(FILE *file) {
  fwrite(VIDEO_CRC_MISR_HEADER, kMisrHeaderSize, 1, file);
}

bool MisrFileSkipTitle(FILE *file) {
  char line[kTitleLineBufferSize] = {};
  return fgets(line, sizeof line, file) != nullptr;
}

}  // namespace framesig
