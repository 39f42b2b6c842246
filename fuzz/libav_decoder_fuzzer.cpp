// Arbitrary bytes as a bitstream for the in-process decoder: whatever FFmpeg
// makes of them, every picture handed over must hold every byte of the
// layout the check is told, and the decoder must end with a picture, the
// end or an error, never a crash. The pictures' bytes are all read, so that
// AddressSanitizer sees any region outside their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "decoder/decoder_backend.h"
#include "frame/geometry.h"

extern "C" framesig::host::DecoderBackend *FramesigLibavBackend();

namespace {

// A stream that decodes for long is cut short: its later pictures add
// nothing the first ones did not.
constexpr int kMostPictures = 16;

uint8_t ReadAll(const uint8_t *data, uint64_t bytes) {
  uint8_t sum = 0;
  for (uint64_t i = 0; i < bytes; ++i) {
    sum ^= data[i];
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int fd = memfd_create("bitstream", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  framesig::host::DecoderBackend *decoder = FramesigLibavBackend();
  std::string error;
  volatile uint8_t sink = 0;
  if (decoder->Open(path, framesig::host::DecoderOptions(), &error)) {
    const framesig::host::DecodedGeometry any;
    for (int i = 0; i < kMostPictures; ++i) {
      framesig::host::DecodedPicture picture;
      if (decoder->Next(&picture, &error) != framesig::host::LibavDecoder::Result::kPicture) {
        break;
      }
      framesig::host::FrameLayout layout;
      if (framesig::host::FitDecodedPicture(any, picture.layout, &layout, &error)) {
        sink = sink ^ ReadAll(picture.data, layout.frameBytes);
      }
    }
  }
  delete decoder;
  (void)sink;
  return 0;
}
