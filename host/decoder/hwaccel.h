// Hardware decoding through libavcodec: a hwaccel device (VAAPI, VDPAU,
// CUDA, QSV, DRM, VideoToolbox, MediaCodec, ...) on the software decoder, or
// one of libavcodec's wrapper decoders for hardware that has no hwaccel
// (h264_v4l2m2m, hevc_cuvid, ...). Either way the pictures come back to
// memory before they are checked.
#ifndef FRAMESIG_HOST_DECODER_HWACCEL_H
#define FRAMESIG_HOST_DECODER_HWACCEL_H

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>

namespace framesig::host {

class Hwaccel {
 public:
  Hwaccel() = default;
  ~Hwaccel();
  Hwaccel(const Hwaccel &) = delete;
  Hwaccel &operator=(const Hwaccel &) = delete;

  // Picks what decodes the stream for the hwaccel name: *decoder stays the
  // software decoder for a device type, or becomes the wrapper decoder
  // "<codec>_<name>". Fails, with the reason, for a name that is neither,
  // a decoder that cannot use the device, or a device that cannot be opened
  // here.
  bool Choose(const std::string &name, const AVCodec **decoder, std::string *error);

  // Sets up a context of the chosen decoder: the device, and a get_format
  // that takes only the device's pictures. Call before avcodec_open2.
  void Attach(AVCodecContext *context);

  // Whether the decoder had to be refused the device's pictures (it offered
  // only software formats for this stream).
  bool refused() const { return refused_; }
  const std::string &name() const { return name_; }

  // The software format to transfer a picture of frames to: the first one
  // the transfer offers that the library signs; AV_PIX_FMT_NONE if none.
  static AVPixelFormat TransferFormat(AVBufferRef *frames);

 private:
  static AVPixelFormat PickFormat(AVCodecContext *context, const AVPixelFormat *offered);

  std::string name_;
  AVBufferRef *device_ = nullptr;  // null for a wrapper decoder
  AVPixelFormat devicePixFmt_ = AV_PIX_FMT_NONE;
  bool refused_ = false;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_DECODER_HWACCEL_H
