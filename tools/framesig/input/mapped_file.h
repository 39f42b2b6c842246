// A regular input file mapped into memory, so that the check reads only the
// rows it samples instead of every byte of every frame. Pipes and devices
// are read as before (frame_source.h).
#ifndef FRAMESIG_TOOLS_INPUT_MAPPED_FILE_H
#define FRAMESIG_TOOLS_INPUT_MAPPED_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace framesig::cli {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;

  // Maps size bytes of fd (a regular file) for reading in order. On failure
  // returns false with errno's reason in *error.
  bool Map(int fd, uint64_t size, std::string *error);

  const unsigned char *At(uint64_t offset) const { return base_ + offset; }
  uint64_t size() const { return size_; }

  // Whether the file is still the size it was mapped at; *now is its size.
  bool SameSize(int fd, uint64_t *now) const;

 private:
  unsigned char *base_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_INPUT_MAPPED_FILE_H
