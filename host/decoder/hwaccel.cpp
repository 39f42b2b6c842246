/*
 * Turns a hwaccel name into a decoder setup and keeps the decoder on that hardware. Choose settles
 * on a device type or a wrapper decoder, and Attach then hands the device and PickFormat to the
 * codec context. PickFormat runs inside libavcodec and finds its way back through the DecoderHooks
 * in the context's opaque pointer, leaving refused_ set when the device's format is not offered.
 * TransferFormat serves later, when a decoded picture has to come back to memory.
 */
#include "decoder/hwaccel.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mem.h>
}

#include "decoder/picture_pool.h"

namespace framesig::host {

namespace {

std::string ErrorText(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  return text;
}

std::string DeviceTypeNames() {
  std::string names;
  for (AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
       type != AV_HWDEVICE_TYPE_NONE; type = av_hwdevice_iterate_types(type)) {
    names += (names.empty() ? "" : ", ") + std::string(av_hwdevice_get_type_name(type));
  }
  return names;
}

// The wrapper decoders of libavcodec for this codec: "h264_v4l2m2m, ...".
std::string WrapperNames(const AVCodec *software) {
  std::string names;
  void *at = nullptr;
  const std::string prefix = std::string(software->name) + "_";
  while (const AVCodec *codec = av_codec_iterate(&at)) {
    // The prefix includes the underscore, so the plain software decoder "h264" does not match its
    // own "h264_".
    if (av_codec_is_decoder(codec) != 0 && codec->id == software->id &&
        std::string(codec->name).rfind(prefix, 0) == 0) {
      names += (names.empty() ? "" : ", ") + std::string(codec->name);
    }
  }
  return names.empty() ? "none" : names;
}

}  // namespace

Hwaccel::~Hwaccel() {
  // Drops this object's reference; a context set up by Attach holds its own. A null device_ is
  // accepted.
  av_buffer_unref(&device_);
}

bool Hwaccel::Choose(const std::string &name, const AVCodec **decoder, std::string *error) {
  name_ = name;
  const AVHWDeviceType type = av_hwdevice_find_type_by_name(name.c_str());
  // Not a device type, so the name is tried as a suffix: "h264" with "v4l2m2m" looks up
  // "h264_v4l2m2m". device_ stays null on this path, which makes Attach do nothing.
  if (type == AV_HWDEVICE_TYPE_NONE) {
    const std::string wrapper = std::string((*decoder)->name) + "_" + name;
    const AVCodec *found = avcodec_find_decoder_by_name(wrapper.c_str());
    if (found == nullptr) {
      *error = "--hwaccel " + name + ": neither a hwaccel of this FFmpeg (" + DeviceTypeNames() +
               ") nor a decoder " + wrapper + " (" + (*decoder)->name +
               " decoders: " + WrapperNames(*decoder) + ")";
      return false;
    }
    *decoder = found;
    return true;
  }
  for (int i = 0;; ++i) {
    const AVCodecHWConfig *config = avcodec_get_hw_config(*decoder, i);
    if (config == nullptr) {
      *error = "--hwaccel " + name + ": FFmpeg's " + (*decoder)->name + " decoder cannot use it";
      return false;
    }
    // A decoder can list several configurations for one device type; the one wanted is driven
    // through hw_device_ctx, since that is what Attach sets.
    if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) != 0 &&
        config->device_type == type) {
      // Kept for PickFormat, which accepts this format alone.
      devicePixFmt_ = config->pix_fmt;
      break;
    }
  }
  const int status = av_hwdevice_ctx_create(&device_, type, nullptr, nullptr, 0);
  if (status < 0) {
    *error = "--hwaccel " + name + " is not available here: its device cannot be opened (" +
             ErrorText(status) + ")";
    return false;
  }
  return true;
}

void Hwaccel::Attach(AVCodecContext *context) {
  if (device_ == nullptr) {
    return;
  }
  context->hw_device_ctx = av_buffer_ref(device_);
  context->get_format = PickFormat;
}

AVPixelFormat Hwaccel::PickFormat(AVCodecContext *context, const AVPixelFormat *offered) {
  // Needs opaque to point at hooks whose hwaccel is set before the decoder first asks for a
  // format.
  Hwaccel *self = static_cast<DecoderHooks *>(context->opaque)->hwaccel;
  for (const AVPixelFormat *format = offered; *format != AV_PIX_FMT_NONE; ++format) {
    if (*format == self->devicePixFmt_) {
      return *format;
    }
  }
  // A silent fall back to software decoding would check the wrong decoder.
  self->refused_ = true;
  return AV_PIX_FMT_NONE;
}

AVPixelFormat Hwaccel::TransferFormat(AVBufferRef *frames) {
  AVPixelFormat *formats = nullptr;
  AVPixelFormat chosen = AV_PIX_FMT_NONE;
  if (av_hwframe_transfer_get_formats(frames, AV_HWFRAME_TRANSFER_DIRECTION_FROM, &formats, 0) >=
      0) {
    for (const AVPixelFormat *format = formats; *format != AV_PIX_FMT_NONE; ++format) {
      if (FormatOfPixFmt(*format) != nullptr) {
        chosen = *format;
        break;
      }
    }
  }
  // The list is allocated by FFmpeg for the caller; it is still null if the query failed, which
  // av_free accepts.
  av_free(formats);
  return chosen;
}

}  // namespace framesig::host
