// Fixed-size records (raw frames or MISR metadata blocks) read one after
// another from a file or from standard input.
#ifndef FRAMESIG_TOOLS_INPUT_FRAME_SOURCE_H
#define FRAMESIG_TOOLS_INPUT_FRAME_SOURCE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace framesig::cli {

class FrameSource {
 public:
  enum class Result {
    kFrame,        // a whole record was read
    kEnd,          // the input ended exactly after the previous record
    kPartial,      // the input ended inside a record; partialBytes() tells how far
    kError,        // a read failed; error() holds its errno
    kInterrupted,  // SIGINT or SIGTERM arrived while waiting for the input
  };

  FrameSource() = default;
  ~FrameSource();
  FrameSource(const FrameSource &) = delete;
  FrameSource &operator=(const FrameSource &) = delete;

  // Opens path, or standard input for "-". On failure returns false with a
  // one-line *error.
  bool Open(const std::string &path, std::string *error);

  // Reads exactly size bytes into buffer, however the input delivers them
  // (pipes return short reads). A signal that stops the run ends the wait;
  // what arrived of the record is dropped.
  Result Read(unsigned char *buffer, size_t size);

  size_t partialBytes() const { return partialBytes_; }
  int error() const { return error_; }
  // How messages name the input: "input PATH", or "standard input".
  const std::string &name() const { return name_; }
  // A regular file's size; 0 for pipes, terminals and devices.
  bool regularFile() const { return regularFile_; }
  uint64_t fileSize() const { return fileSize_; }
  int fd() const { return fd_; }

 private:
  // Waits until the input has data (or has ended); false when a signal
  // asked the run to stop first.
  bool WaitForInput() const;

  int fd_ = -1;
  bool ownsFd_ = false;
  bool regularFile_ = false;
  uint64_t fileSize_ = 0;
  size_t partialBytes_ = 0;
  int error_ = 0;
  std::string name_;
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_INPUT_FRAME_SOURCE_H
