// The decoder of a build without FFmpeg's libraries: every Open is refused
// with the reason, so that --decode tells the user instead of being missing.
#include "decoder/libav_decoder.h"

namespace framesig::host {

const char kLibavMissing[] =
    "this framesig was built without FFmpeg's libraries (libavformat, libavcodec): it cannot "
    "decode in-process";

bool LibavAvailable() {
  return false;
}

struct LibavDecoder::State {};

LibavDecoder::LibavDecoder() = default;
LibavDecoder::~LibavDecoder() = default;

bool LibavDecoder::Open(const std::string &, const DecoderOptions &, std::string *error) {
  *error = kLibavMissing;
  return false;
}

LibavDecoder::Result LibavDecoder::Next(DecodedPicture *, std::string *error) {
  *error = kLibavMissing;
  return Result::kError;
}

uint64_t LibavDecoder::decodeErrors() const {
  return 0;
}

const std::string &LibavDecoder::lastDecodeError() const {
  static const std::string kNone;
  return kNone;
}

const std::string &LibavDecoder::decoderName() const {
  static const std::string kNone;
  return kNone;
}

void LibavDecoder::Close() {}

}  // namespace framesig::host
