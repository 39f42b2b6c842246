// The decoding of libframesig_libav.so: the demuxer, the decoder and its
// pictures, for the loader of libav_decoder.cpp.
#include "decoder/decoder_backend.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <vector>

#include "decoder/hwaccel.h"
#include "decoder/picture_pool.h"

namespace framesig::host {

namespace {

// Let libavcodec choose as many decoding threads as the machine has, as
// ffmpeg does. ThreadSanitizer cannot see the hand-over of pictures between
// FFmpeg's threads (its libraries are not instrumented), so a build under it
// decodes on one thread.
#if defined(__SANITIZE_THREAD__)
#define FRAMESIG_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FRAMESIG_THREAD_SANITIZER 1
#endif
#endif
#ifdef FRAMESIG_THREAD_SANITIZER
constexpr int kDecodingThreads = 1;
#else
constexpr int kDecodingThreads = 0;
#endif

std::string ErrorText(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  return text;
}

// "nv12, nv21, ...": the formats the CRC kind signs, by FFmpeg's names.
std::string SignedPixFmts() {
  std::string names;
  for (const FrameFormat &format : kFrameFormats) {
    // An entry without an FFmpeg name is left out, as it would show up as a gap in the list.
    if (format.librarySigns && format.pixFmt[0] != '\0') {
      names += (names.empty() ? "" : ", ") + std::string(format.pixFmt);
    }
  }
  return names;
}

std::string PixFmtName(int pixFmt) {
  const char *name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(pixFmt));
  return name != nullptr ? name : "an unknown pixel format";
}

// The stream ffmpeg's "-map 0:v:0" takes: the first video stream that is
// not a cover picture.
int FirstVideoStream(const AVFormatContext *format) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream *stream = format->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

// Decodes one bitstream. Open must succeed before Next is called. Next asks the decoder for a
// picture and calls Feed while it wants more input; Deliver then brings a hardware picture to
// memory through Transfer, cuts it to the displayed window, and hands it out in place or as a copy
// made by Pack. What Next returns points into this object's frames or buffer, so it lasts until
// the following call to Next or the destructor.
class LibavBackend final : public DecoderBackend {
 public:
  using Result = LibavDecoder::Result;

  // Works after an Open that failed halfway, since these functions accept pointers that are still
  // null. The body runs before the members are destroyed, so the codec is gone before the pool,
  // the hwaccel and the hooks it refers to.
  ~LibavBackend() override {
    av_frame_free(&picture);
    av_frame_free(&transferred);
    av_frame_free(&view);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&demuxer);
  }

  bool Open(const std::string &name, const DecoderOptions &options, std::string *error) override;
  Result Next(DecodedPicture *out, std::string *error) override;
  uint64_t decodeErrors() const override { return decodeErrors_; }
  const std::string &lastDecodeError() const override { return lastDecodeError_; }
  const std::string &decoderName() const override { return decoderName_; }

 private:
  bool Feed(std::string *error);  // one more packet to the decoder, or its end
  Result Deliver(DecodedPicture *out, std::string *error);
  // A hwaccel's picture into memory, in the layout.
  bool Transfer(AVPixelFormat pixFmt, std::string *error);
  // The displayed window of view copied into packed, as ffmpeg's rawvideo
  // output lays it out.
  bool Pack(const FrameFormat &format, std::string *error);

  std::string path;
  AVFormatContext *demuxer = nullptr;
  AVCodecContext *codec = nullptr;
  AVPacket *packet = nullptr;
  AVFrame *picture = nullptr;      // as the decoder returned it
  AVFrame *transferred = nullptr;  // a hwaccel's picture in memory, in the layout
  AVFrame *view = nullptr;         // the displayed window of the picture
  // Backs out->data after a Pack, so the next Pack overwrites what the caller was given.
  std::vector<uint8_t> packed;     // a picture that had to be copied
  int stream = -1;
  // Set once the decoder has been told that the input is over; Next does not call Feed after that.
  bool draining = false;
  PicturePool pool;
  Hwaccel hwaccel;
  bool hardware = false;
  // The codec's opaque pointer leads here, so the hooks must keep their address while the codec
  // lives.
  DecoderHooks hooks;
  uint64_t decodeErrors_ = 0;
  std::string lastDecodeError_;
  std::string decoderName_;
};

bool LibavBackend::Open(const std::string &name, const DecoderOptions &options,
                        std::string *error) {
  path = name;
  int status = avformat_open_input(&demuxer, path.c_str(), nullptr, nullptr);
  if (status < 0) {
    *error = "cannot open bitstream " + path + ": " + ErrorText(status);
    return false;
  }
  status = avformat_find_stream_info(demuxer, nullptr);
  if (status < 0) {
    *error = "cannot read bitstream " + path + ": " + ErrorText(status);
    return false;
  }
  stream = FirstVideoStream(demuxer);
  if (stream < 0) {
    *error = "bitstream " + path + " holds no video stream";
    return false;
  }
  const AVCodecParameters *parameters = demuxer->streams[stream]->codecpar;
  const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
  if (decoder == nullptr) {
    *error = "bitstream " + path + ": this FFmpeg has no decoder for its " +
             avcodec_get_name(parameters->codec_id) + " video";
    return false;
  }
  hardware = !options.hwaccel.empty();
  // Comes before the context is allocated, because Choose may replace decoder with a wrapper and
  // the context must be made for the decoder that is opened.
  if (hardware && !hwaccel.Choose(options.hwaccel, &decoder, error)) {
    return false;
  }
  codec = avcodec_alloc_context3(decoder);
  packet = av_packet_alloc();
  picture = av_frame_alloc();
  transferred = av_frame_alloc();
  view = av_frame_alloc();
  // One test covers the five allocations; those that succeeded are freed by the destructor.
  if (codec == nullptr || packet == nullptr || picture == nullptr || transferred == nullptr ||
      view == nullptr) {
    *error = "cannot decode bitstream " + path + ": out of memory";
    return false;
  }
  // Hands over what the demuxer learned of the stream, such as its size and the codec's extra
  // data.
  status = avcodec_parameters_to_context(codec, parameters);
  if (status < 0) {
    *error = "cannot decode bitstream " + path + ": " + ErrorText(status);
    return false;
  }
  codec->pkt_timebase = demuxer->streams[stream]->time_base;
  codec->thread_count = kDecodingThreads;
  // The check takes the decoder's crop itself, so that the planes stay
  // where the pool put them.
  codec->apply_cropping = 0;
  // The hooks are filled before avcodec_open2, so that the callbacks find the pool and the hwaccel
  // from their first call. Without hardware the hwaccel pointer is null, and PickFormat is not
  // installed.
  hooks.pool = &pool;
  hooks.hwaccel = hardware ? &hwaccel : nullptr;
  codec->opaque = &hooks;
  PicturePool::Attach(codec);
  if (hardware) {
    hwaccel.Attach(codec);
  }
  status = avcodec_open2(codec, decoder, nullptr);
  if (status < 0) {
    *error = "cannot open FFmpeg's " + std::string(decoder->name) + " decoder for bitstream " +
             path + ": " + ErrorText(status);
    return false;
  }
  decoderName_ = decoder->name;
  // "h264" on vaapi becomes "h264 (vaapi)", while a wrapper such as "h264_v4l2m2m" already
  // contains the hwaccel's name and stays as it is.
  if (hardware && decoderName_.find(options.hwaccel) == std::string::npos) {
    decoderName_ += " (" + options.hwaccel + ")";
  }
  return true;
}

bool LibavBackend::Feed(std::string *error) {
  for (;;) {
    const int read = av_read_frame(demuxer, packet);
    // A null packet marks the end of input and makes the decoder release the pictures it still
    // holds back, so reaching the end of the file counts as success here.
    if (read == AVERROR_EOF) {
      draining = true;
      avcodec_send_packet(codec, nullptr);
      return true;
    }
    // A failed read ends the run with an error, unlike a packet the decoder rejects, which is
    // counted below while decoding goes on.
    if (read < 0) {
      *error = "cannot read bitstream " + path + ": " + ErrorText(read);
      return false;
    }
    // Packets of other streams, such as audio, are released and skipped, so one call may read
    // several packets before one reaches the decoder.
    if (packet->stream_index != stream) {
      av_packet_unref(packet);
      continue;
    }
    const int sent = avcodec_send_packet(codec, packet);
    // The packet's reference belongs to this code after av_read_frame; the decoder keeps its own
    // if it needs the data longer.
    av_packet_unref(packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      ++decodeErrors_;
      lastDecodeError_ = ErrorText(sent);
    }
    return true;
  }
}

LibavBackend::Result LibavBackend::Next(DecodedPicture *out, std::string *error) {
  // Lets go of the previous picture's buffers, which is what ends the life of the data handed out
  // by the last call.
  av_frame_unref(view);
  av_frame_unref(picture);
  av_frame_unref(transferred);
  // Asks for a picture before sending input, since one packet can yield several pictures or none.
  // A typical start is EAGAIN, Feed, EAGAIN, Feed, and then a picture that goes to Deliver.
  for (;;) {
    const int status = avcodec_receive_frame(codec, picture);
    // Tested ahead of status, because a refused format reaches this point as an ordinary decoding
    // failure; otherwise it would be counted as a damaged picture and the real reason lost.
    if (hwaccel.refused()) {
      *error = "--hwaccel " + hwaccel.name() + " cannot decode bitstream " + path +
               ": the decoder offered no " + hwaccel.name() + " pictures for it";
      return Result::kError;
    }
    if (status == 0) {
      return Deliver(out, error);
    }
    if (status == AVERROR_EOF) {
      return Result::kEnd;
    }
    // A decoding error is counted and its text kept, and then more input is fed, so a damaged
    // picture does not end the run while packets remain.
    if (status != AVERROR(EAGAIN)) {
      ++decodeErrors_;
      lastDecodeError_ = ErrorText(status);
      if (draining) {
        return Result::kEnd;
      }
    }
    if (draining) {
      return Result::kEnd;
    }
    if (!Feed(error)) {
      return Result::kError;
    }
  }
}

bool LibavBackend::Transfer(AVPixelFormat pixFmt, std::string *error) {
  // The format and size are set first because the allocation works from them.
  transferred->format = pixFmt;
  transferred->width = picture->width;
  transferred->height = picture->height;
  const int align[AV_NUM_DATA_POINTERS] = {};
  // Memory is taken from the pool before the transfer, so that av_hwframe_transfer_data fills
  // these buffers instead of allocating its own, and Deliver can ask the pool for their layout.
  int status = pool.Allocate(transferred, align);
  if (status == 0) {
    status = av_hwframe_transfer_data(transferred, picture, 0);
  }
  if (status == 0) {
    status = av_frame_copy_props(transferred, picture);
  }
  if (status < 0) {
    *error = "cannot transfer a " + std::to_string(picture->width) + "x" +
             std::to_string(picture->height) + " picture of bitstream " + path +
             " to memory: " + ErrorText(status);
    return false;
  }
  // Deliver cuts the transferred frame, not the original, so the four crop values have to travel
  // with it.
  transferred->crop_left = picture->crop_left;
  transferred->crop_right = picture->crop_right;
  transferred->crop_top = picture->crop_top;
  transferred->crop_bottom = picture->crop_bottom;
  return true;
}

bool LibavBackend::Pack(const FrameFormat &format, std::string *error) {
  const LayoutRequest request =
      PackedLayout(format, static_cast<uint64_t>(view->width), static_cast<uint64_t>(view->height));
  const uint64_t frameBytes = FrameBytes(format, request.stride, request.planeHeight);
  // Checked before the resize, so an oversized picture is reported without reserving memory for
  // it.
  if (frameBytes > kMaxFrameBytes) {
    *error = "a " + std::to_string(view->width) + "x" + std::to_string(view->height) +
             " picture of bitstream " + path + " is larger than the library can check";
    return false;
  }
  packed.resize(static_cast<size_t>(frameBytes));
  const size_t sample = format.sampleBytes;
  const size_t width = static_cast<size_t>(view->width);
  const size_t height = static_cast<size_t>(view->height);
  uint8_t *at = packed.data();
  // Copies just the visible bytes of each row and leaves the source's row padding behind: 1920
  // samples of 2 bytes are 3840 bytes, whatever the linesize.
  av_image_copy_plane(at, static_cast<int>(request.stride), view->data[0], view->linesize[0],
                      static_cast<int>(width * sample), static_cast<int>(height));
  // The chroma begins right after the luma rows: a stride of 1920 and 1080 rows put it at byte
  // 2073600.
  at += request.stride * height;
  const size_t chromaRows = ChromaRows(height);
  // With two planes the chroma sits together in data[1] and is one copy; otherwise planes 1 and 2
  // are copied one after the other, without a gap between them.
  if (format.twoPlanes) {
    const size_t row = ChromaRowBytes(request.stride);
    av_image_copy_plane(at, static_cast<int>(row), view->data[1], view->linesize[1],
                        static_cast<int>(row), static_cast<int>(chromaRows));
  } else {
    const size_t row = static_cast<size_t>(ChromaBytes(format, request.stride, 2) / 2);
    for (int plane = 1; plane <= 2; ++plane) {
      av_image_copy_plane(at, static_cast<int>(row), view->data[plane], view->linesize[plane],
                          static_cast<int>(row), static_cast<int>(chromaRows));
      at += row * chromaRows;
    }
  }
  (void)error;
  return true;
}

// Picks the frame to read, cuts it to the displayed window and fills out. The pixels stay where
// they are if the layout allows it and are packed otherwise; copied tells the caller which of the
// two happened, and is also set for a picture transferred from a device.
LibavBackend::Result LibavBackend::Deliver(DecodedPicture *out, std::string *error) {
  const AVFrame *source = picture;
  out->copied = false;
  // Tests the picture itself rather than the hardware flag, since a wrapper decoder may return
  // pictures that are already in memory.
  if (picture->hw_frames_ctx != nullptr) {
    const AVPixelFormat target = Hwaccel::TransferFormat(picture->hw_frames_ctx);
    if (target == AV_PIX_FMT_NONE) {
      *error = "--hwaccel " + hwaccel.name() +
               " pictures cannot be transferred to memory in a format the CRC kind signs (" +
               SignedPixFmts() + ")";
      return Result::kError;
    }
    if (!Transfer(target, error)) {
      return Result::kError;
    }
    // From here on a transferred picture takes the same path as one decoded in memory.
    source = transferred;
    out->copied = true;
  }
  // Looked up on source, because a device picture's own format says nothing about the samples
  // after the transfer.
  const FrameFormat *format = FormatOfPixFmt(source->format);
  if (format == nullptr) {
    *error = "bitstream " + path + " decodes to " + PixFmtName(source->format) +
             " pictures, which the CRC kind does not sign (it signs " + SignedPixFmts() +
             "; a converted picture would sign the converter, not the decoder)";
    return Result::kError;
  }
  // The displayed window exactly as ffmpeg cuts it: its own alignment rule
  // may keep a few columns of a left crop.
  av_frame_unref(view);
  // A second reference to the same pixels: cropping moves the view's pointers and shrinks its
  // size, while source keeps the originals for the comparison below.
  int status = av_frame_ref(view, source);
  if (status == 0) {
    status = av_frame_apply_cropping(
        view, (codec->flags & AV_CODEC_FLAG_UNALIGNED) != 0 ? AV_FRAME_CROP_UNALIGNED : 0);
  }
  if (status < 0) {
    *error =
        "bitstream " + path + " has a picture whose crop cannot be applied: " + ErrorText(status);
    return Result::kError;
  }
  LayoutRequest layout;
  const uint64_t rowBytes = static_cast<uint64_t>(view->width) * format->sampleBytes;
  // A crop on the left or top moves the data pointers, one on the right or bottom just reduces the
  // size. A 1920x1088 picture with 8 rows cut from the bottom therefore counts as uncut.
  const bool uncut = view->data[0] == source->data[0] && view->data[1] == source->data[1];
  // Three-plane chroma passes read the luma rows at half the stride, so such
  // a picture signs as the packed one only with a stride of exactly a row.
  if (pool.LayoutOf(source, &layout) && uncut && (format->twoPlanes || layout.stride == rowBytes)) {
    // The window starts at the planes' origin, as uncut has shown, and its size comes from the
    // view: in the 1088-row example cropHeight is 1080 and the remaining rows lie outside it.
    layout.cropX = 0;
    layout.cropY = 0;
    layout.cropWidth = static_cast<uint64_t>(view->width);
    layout.cropHeight = static_cast<uint64_t>(view->height);
    out->data = view->data[0];
  } else {
    if (!Pack(*format, error)) {
      return Result::kError;
    }
    // Built from the same format and view size as in Pack, so it describes exactly the bytes that
    // were written there.
    layout = PackedLayout(*format, static_cast<uint64_t>(view->width),
                          static_cast<uint64_t>(view->height));
    out->data = packed.data();
    out->copied = true;
  }
  out->layout = layout;
  out->displayWidth = layout.cropWidth;
  out->displayHeight = layout.cropHeight;
  return Result::kPicture;
}

}  // namespace framesig::host

// The C linkage keeps the name unmangled and the default visibility exports it, so it can be
// looked up by the string in kBackendFactory; the two must stay the same. The caller can delete
// the result through DecoderBackend, whose destructor is virtual.
extern "C" __attribute__((visibility("default"))) framesig::host::DecoderBackend *
FramesigLibavBackend() {
  return new framesig::host::LibavBackend;
}
