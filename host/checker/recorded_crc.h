// The CRCs a generating checker has recorded, read back from its file.
//
// While recording, the library keeps no CRC where a client could ask for it
// (getPrev reports the last compared CRC, and a generating checker compares
// nothing). It does flush every recorded line to the file, so the CRC shown
// for a recorded frame is the line that reached the reference: exactly what
// a later check will compare with.
#ifndef FRAMESIG_HOST_RECORDED_CRC_H
#define FRAMESIG_HOST_RECORDED_CRC_H

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace framesig::host {

class RecordedCrc {
 public:
  RecordedCrc() = default;
  ~RecordedCrc();
  RecordedCrc(const RecordedCrc &) = delete;
  RecordedCrc &operator=(const RecordedCrc &) = delete;

  // Opens the file the checker writes, when it is a regular file. Without
  // it the CRCs are not shown.
  void Open(const std::string &path);
  // The next recorded line's CRC; false when there is none to read.
  bool Next(uint32_t *crc);
  // Whether the file is being read back (it is a regular file).
  bool reading() const { return file_ != nullptr; }
  // Stops reading back, for a checker that closes its file.
  void Close();

 private:
  FILE *file_ = nullptr;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_RECORDED_CRC_H
