// A bitstream decoded in this process by FFmpeg's libraries (libavformat,
// libavcodec): each picture is handed over where the decoder wrote it, its
// planes already lying as the library reads a frame, so that nothing is piped
// or copied between the decoder and the check. Hardware decoding goes through
// libavcodec's hwaccels, its pictures transferred to memory in that same
// layout.
#ifndef FRAMESIG_HOST_DECODER_LIBAV_DECODER_H
#define FRAMESIG_HOST_DECODER_LIBAV_DECODER_H

#include <stdint.h>

#include <memory>
#include <string>

#include "frame/frame_layout.h"

namespace framesig::host {

// False where the build has no FFmpeg libraries (a cross build without
// them); Open then refuses with kLibavMissing.
bool LibavAvailable();
extern const char kLibavMissing[];

struct DecoderOptions {
  // Empty: software decoding. Otherwise a hwaccel device type of libavutil
  // ("vaapi", "vdpau", "cuda", "qsv", "drm", "videotoolbox", "mediacodec",
  // ...) or the suffix of one of libavcodec's wrapper decoders
  // ("v4l2m2m", "cuvid", ...: h264_v4l2m2m for an H.264 stream).
  std::string hwaccel;
};

// One decoded picture, valid until the next call of Next() or Close().
struct DecodedPicture {
  const uint8_t *data = nullptr;  // the first luma byte; the chroma follows as layout says
  // The buffer as the decoder filled it: the coded size, the stride and
  // plane height of the allocation, and the decoder's own crop (the
  // displayed window) in crop*.
  LayoutRequest layout;
  uint64_t displayWidth = 0;  // layout.cropWidth and cropHeight, for messages
  uint64_t displayHeight = 0;
  // The picture was copied into the layout once, because the decoder (or
  // the hwaccel's transfer) keeps pictures of its own.
  bool copied = false;
};

class LibavDecoder {
 public:
  enum class Result { kPicture, kEnd, kError };

  LibavDecoder();
  ~LibavDecoder();
  LibavDecoder(const LibavDecoder &) = delete;
  LibavDecoder &operator=(const LibavDecoder &) = delete;

  // Opens the file's first video stream and its decoder. On failure returns
  // false with a one-line *error.
  bool Open(const std::string &path, const DecoderOptions &options, std::string *error);

  // The next picture in display order. kEnd once the stream is drained;
  // kError with a one-line *error when the file cannot be read on, or a
  // picture comes in a format the library does not sign (it is never
  // converted: a converted picture's signature would be the converter's).
  Result Next(DecodedPicture *picture, std::string *error);

  // Packets the decoder refused as invalid and decoding went past, as
  // ffmpeg does; the last one's reason.
  uint64_t decodeErrors() const;
  const std::string &lastDecodeError() const;
  // "h264", "hevc", ... and, when a hwaccel decodes, " (vaapi)".
  const std::string &decoderName() const;

  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_DECODER_LIBAV_DECODER_H
