// Pictures allocated for libavcodec in the library's frame layout: one buffer
// per picture, the luma plane and then its chroma exactly where the check
// looks for them (frame_format.h's FrameBytes), so that a decoded picture is
// checked where the decoder wrote it.
#ifndef FRAMESIG_HOST_DECODER_PICTURE_POOL_H
#define FRAMESIG_HOST_DECODER_PICTURE_POOL_H

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <stddef.h>
#include <stdint.h>

#include <mutex>

#include "frame/frame_format.h"
#include "frame/frame_layout.h"

namespace framesig::host {

// The format of FFmpeg's pix_fmt in the format table, when the CRC kind
// signs it; null otherwise.
const FrameFormat *FormatOfPixFmt(int pixFmt);

class Hwaccel;
class PicturePool;

// What a codec context's opaque points to: its callbacks' owners.
struct DecoderHooks {
  PicturePool *pool = nullptr;
  Hwaccel *hwaccel = nullptr;  // null for software decoding
};

class PicturePool {
 public:
  PicturePool() = default;
  ~PicturePool();
  PicturePool(const PicturePool &) = delete;
  PicturePool &operator=(const PicturePool &) = delete;

  // Installs the pool as the context's get_buffer2 (which libavcodec calls
  // from its decoding threads too); the context's opaque is a DecoderHooks.
  static void Attach(AVCodecContext *context);

  // Gives frame (format, width and height set) a buffer in the layout, each
  // plane's rows aligned for SIMD as align asks. Returns an AVERROR code.
  int Allocate(AVFrame *frame, const int align[AV_NUM_DATA_POINTERS]);

  // The picture's layout, when its planes lie in one buffer as Allocate
  // puts them (whoever allocated it: the checks of the offsets and the
  // buffer's size are what make it safe to read); false otherwise.
  bool LayoutOf(const AVFrame *frame, LayoutRequest *layout) const;

 private:
  static int GetBuffer(AVCodecContext *context, AVFrame *frame, int flags);

  std::mutex mutex_;  // over pool_ and poolBytes_: decoding threads allocate
  AVBufferPool *pool_ = nullptr;
  size_t poolBytes_ = 0;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_DECODER_PICTURE_POOL_H
