// One side of a comparison, held whole and mapped so that any frame can be
// read at any time: a regular file is mapped where it lies; a pipe, standard
// input or a decoder's output goes to an unlinked temporary file first.
#ifndef FRAMESIG_TOOLS_COMPARE_MAPPED_FRAMES_H
#define FRAMESIG_TOOLS_COMPARE_MAPPED_FRAMES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace framesig::cli {

class MappedFrames {
 public:
  MappedFrames() = default;
  ~MappedFrames();
  MappedFrames(const MappedFrames &) = delete;
  MappedFrames &operator=(const MappedFrames &) = delete;

  // A path, or "-" for standard input. False with a one-line *error.
  bool OpenPath(const std::string &path, std::string *error);
  // Runs argv (no shell) and keeps what it writes on standard output; its
  // standard error passes through. False when it cannot start or fails.
  bool OpenDecoder(const std::vector<std::string> &argv, const std::string &name,
                   std::string *error);

  const uint8_t *data() const { return data_; }
  uint64_t size() const { return size_; }
  // "A (clip.yuv)": how messages name this side.
  const std::string &name() const { return name_; }
  void setName(const std::string &name) { name_ = name; }

 private:
  bool Map(int fd, std::string *error);

  const uint8_t *data_ = nullptr;
  uint64_t size_ = 0;
  std::string name_;
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_COMPARE_MAPPED_FRAMES_H
