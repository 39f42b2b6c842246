// The frames of a record or check run, wherever they come from: a regular
// file mapped into memory (the check reads only the rows it samples), a pipe
// or device read a record at a time, or a bitstream decoded in this process
// (each picture checked where the decoder wrote it).
#ifndef FRAMESIG_TOOLS_INPUT_FRAME_INPUT_H
#define FRAMESIG_TOOLS_INPUT_FRAME_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "decoder/libav_decoder.h"
#include "frame/geometry.h"
#include "framesig.h"
#include "input/frame_source.h"
#include "input/mapped_file.h"

namespace framesig::cli {

struct InputSettings {
  std::string path;        // a raw file, "-", or the bitstream to decode
  bool decode = false;     // path is a bitstream
  std::string hwaccel;     // decode with it; empty: software
  size_t recordBytes = 0;  // raw input: bytes of one record
  host::DecodedGeometry decoded;
};

// One frame as the check takes it, valid until the next call of Next.
struct InputFrame {
  const unsigned char *data = nullptr;
  VideoCRCFrameInfo info = {};
  int32_t semiPlanar = 1;
};

class FrameInput {
 public:
  enum class Result {
    kFrame,
    kEnd,          // the input ended after the previous frame
    kFailed,       // *error says why
    kInterrupted,  // SIGINT or SIGTERM while waiting for the input
  };

  FrameInput() = default;
  ~FrameInput();
  FrameInput(const FrameInput &) = delete;
  FrameInput &operator=(const FrameInput &) = delete;

  bool Open(const InputSettings &settings, std::string *error);

  // Frame number frame (counted from 0, one after another). A raw frame
  // keeps the layout the caller gives it; info and semiPlanar are filled for
  // a decoded one.
  Result Next(uint64_t frame, InputFrame *out, std::string *error);

  // After the last frame: false, with the reason, when a mapped file changed
  // its size under the run.
  bool Finish(std::string *error);

  // Whether reading a frame's bytes can fault (a mapped file cut short):
  // the check of such a frame runs under a bus guard.
  bool mapped() const { return mapped_.size() != 0; }
  bool regularFile() const { return !settings_.decode && source_.regularFile(); }
  uint64_t fileSize() const { return source_.fileSize(); }
  const std::string &name() const { return name_; }
  // Packets the decoder refused and went past.
  uint64_t decodeErrors() const { return decoder_.decodeErrors(); }
  const std::string &lastDecodeError() const { return decoder_.lastDecodeError(); }

 private:
  Result NextMapped(uint64_t frame, InputFrame *out, std::string *error);
  Result NextRead(uint64_t frame, InputFrame *out, std::string *error);
  Result NextDecoded(uint64_t frame, InputFrame *out, std::string *error);
  std::string PartialFrame(uint64_t bytes, uint64_t frame) const;

  InputSettings settings_;
  std::string name_;
  FrameSource source_;
  MappedFile mapped_;
  struct FreeFrame {
    void operator()(unsigned char *frame) const;
  };
  std::unique_ptr<unsigned char, FreeFrame> buffer_;
  host::LibavDecoder decoder_;
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_INPUT_FRAME_INPUT_H
