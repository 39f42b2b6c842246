// The CRC lines a recording checker has written, read back from its file.
//
// The library keeps no CRC of a recorded frame where a client could ask for
// it (getPrev reports the last compared CRC), but it flushes every recorded
// line before the call returns: the line read back is exactly what a later
// check compares with.
#ifndef FRAMESIG_PYTHON_RECORDED_LINES_H
#define FRAMESIG_PYTHON_RECORDED_LINES_H

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace framesig_python {

class RecordedLines {
 public:
  RecordedLines() = default;
  ~RecordedLines() { Close(); }
  RecordedLines(const RecordedLines &) = delete;
  RecordedLines &operator=(const RecordedLines &) = delete;

  // Opens the file the checker writes, when it is a regular file: a reader
  // on a pipe or a device would take lines meant for someone else.
  void Open(const std::string &path);
  // The next recorded line's CRC; false when there is none to read.
  bool Next(uint32_t *crc);
  void Close();

 private:
  FILE *file_ = nullptr;
};

}  // namespace framesig_python

#endif  // FRAMESIG_PYTHON_RECORDED_LINES_H
