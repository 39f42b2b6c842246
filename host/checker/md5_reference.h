// The MD5 references framesig reads and writes, told by extension and
// checked by content:
//   .framemd5  FFmpeg's framemd5 (version 2): '#' header lines, then rows of
//              "stream, dts, pts, duration, size, hash"
//   .md5       one MD5 per frame, each optionally followed by a name (the
//              form of libvpx's test vectors); or the one line "MD5=HASH"
//              of FFmpeg's -f md5, the MD5 of the whole stream
//   .json      an object whose "md5_checksums" array holds one MD5 per frame
#ifndef FRAMESIG_HOST_MD5_REFERENCE_H
#define FRAMESIG_HOST_MD5_REFERENCE_H

#include <stdint.h>
#include <stdio.h>

#include <optional>
#include <string>
#include <vector>

#include "checker/md5_digest.h"

namespace framesig::host {

enum class Md5FileFormat { kFrameMd5, kMd5List, kJson };

// The format a path's extension names; false for a path of none of them.
bool Md5FileFormatOf(const std::string &path, Md5FileFormat *format);

struct Md5Entry {
  Md5Digest digest = {};
  std::optional<uint64_t> size;  // framemd5: the frame's bytes as its size column says
  uint64_t line = 0;             // where it is in the file, from 1
};

struct Md5Reference {
  Md5FileFormat format = Md5FileFormat::kFrameMd5;
  std::vector<Md5Entry> frames;
  // The whole stream's MD5 instead of one per frame ("MD5=HASH").
  std::optional<Md5Digest> stream;
};

// Reads the reference at path (named name in messages) as its extension
// says. A file that is not what its extension says, holds no MD5, or holds
// a line that is not one, is refused with a one-line *error naming the line.
bool ReadMd5Reference(const std::string &path, const std::string &name, Md5Reference *reference,
                      std::string *error);

// A whole-stream MD5 given as text: "MD5=HASH" or the bare hash.
bool ParseStreamMd5(const std::string &text, Md5Digest *digest);

// Refuses a framemd5 size column that is not frameBytes, the bytes of one
// frame of the layout (described as layout): "ref.framemd5 line 12: frame 0
// is 38016 bytes, but nv12 176x144 frames are 76032".
bool CheckMd5Sizes(const Md5Reference &reference, const std::string &name, uint64_t frameBytes,
                   const std::string &layout, std::string *error);

// What a recording writes: the frames' MD5s in a file's format, line by line
// as they come (a .json file at the end, since it is one object).
class Md5Writer {
 public:
  Md5Writer() = default;
  ~Md5Writer();
  Md5Writer(const Md5Writer &) = delete;
  Md5Writer &operator=(const Md5Writer &) = delete;

  // Creates path (replacing a file there) for frames of width x height,
  // after the crop; a framemd5 file begins with the header FFmpeg writes for
  // rawvideo of that size, but for its "#software" line, which names
  // framesig. On failure returns false with a one-line *error.
  bool Open(const std::string &path, Md5FileFormat format, uint64_t width, uint64_t height,
            std::string *error);
  // One frame of bytes bytes; false (with errno kept) when it cannot be
  // written.
  bool Add(const Md5Digest &digest, uint64_t bytes);
  // Writes what is left and closes the file; false with *error on failure.
  bool Close(std::string *error);

 private:
  bool Flush();

  FILE *file_ = nullptr;
  std::string path_;
  Md5FileFormat format_ = Md5FileFormat::kFrameMd5;
  uint64_t frames_ = 0;
  std::vector<std::string> held_;  // .json: every MD5 until Close
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_MD5_REFERENCE_H
