// What the FFmpeg module (libframesig_libav.so) gives the decoder: the
// decoding itself, loaded only by a run that decodes, so that every other
// run starts without FFmpeg's libraries and all of theirs.
#ifndef FRAMESIG_HOST_DECODER_DECODER_BACKEND_H
#define FRAMESIG_HOST_DECODER_DECODER_BACKEND_H

#include <stdint.h>

#include <string>

#include "decoder/libav_decoder.h"

namespace framesig::host {

class DecoderBackend {
 public:
  virtual ~DecoderBackend() = default;
  virtual bool Open(const std::string &path, const DecoderOptions &options, std::string *error) = 0;
  virtual LibavDecoder::Result Next(DecodedPicture *picture, std::string *error) = 0;
  virtual uint64_t decodeErrors() const = 0;
  virtual const std::string &lastDecodeError() const = 0;
  virtual const std::string &decoderName() const = 0;
};

// The module's one export: a new backend, owned by the caller.
using BackendFactory = DecoderBackend *(*)();
inline constexpr char kBackendFactory[] = "FramesigLibavBackend";
inline constexpr char kBackendModule[] = "libframesig_libav.so";

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_DECODER_DECODER_BACKEND_H
