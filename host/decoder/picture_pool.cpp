#include "decoder/picture_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace framesig::host {

namespace {

// Rows start on this many bytes at least, whatever the decoder asks.
constexpr int kMinRowAlign = 16;
// Past the last plane: FFmpeg's decoders may write a little beyond a row's
// end (its own allocator adds 16 + its stride alignment to every plane).
constexpr size_t kTailBytes = 256;

size_t AlignUp(size_t value, size_t unit) {
  return (value + unit - 1) / unit * unit;
}

// The luma stride of a picture whose planes need the given linesizes: for
// three planes a chroma stride of half the luma stride must hold a chroma
// row and keep its alignment too.
size_t LumaStride(const FrameFormat &format, const int linesizes[4], size_t align) {
  if (format.twoPlanes) {
    const size_t row =
        static_cast<size_t>(linesizes[0] > linesizes[1] ? linesizes[0] : linesizes[1]);
    return AlignUp(row, align);
  }
  const size_t luma = static_cast<size_t>(linesizes[0]);
  const size_t chroma =
      2 * static_cast<size_t>(linesizes[1] > linesizes[2] ? linesizes[1] : linesizes[2]);
  return AlignUp(luma > chroma ? luma : chroma, 2 * align);
}

// The bytes between two chroma rows of a three-plane picture, as the check
// works them out from the luma stride.
size_t ChromaStride(const FrameFormat &format, size_t stride) {
  return static_cast<size_t>(ChromaBytes(format, stride, 2) / 2);
}

}  // namespace

const FrameFormat *FormatOfPixFmt(int pixFmt) {
  const char *name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(pixFmt));
  const FrameFormat *format =
      name == nullptr ? nullptr : FindFrameFormat(name, FormatNaming::kFfmpeg);
  // Only what the CRC kind signs: the pool lays out 4:2:0 pictures.
  return format != nullptr && format->librarySigns ? format : nullptr;
}

PicturePool::~PicturePool() {
  // Buffers still out keep the pool alive until they come back.
  av_buffer_pool_uninit(&pool_);
}

void PicturePool::Attach(AVCodecContext *context) {
  context->get_buffer2 = GetBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
  // Before FFmpeg 6 frame threading needs to be told that the callback is
  // thread-safe, which it is; from 6 on every callback must be.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

int PicturePool::GetBuffer(AVCodecContext *context, AVFrame *frame, int flags) {
  PicturePool *pool = static_cast<DecoderHooks *>(context->opaque)->pool;
  const bool direct = (context->codec->capabilities & AV_CODEC_CAP_DR1) != 0;
  if (!direct || FormatOfPixFmt(frame->format) == nullptr) {
    return avcodec_default_get_buffer2(context, frame, flags);
  }
  int width = frame->width;
  int height = frame->height;
  int align[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(context, &width, &height, align);
  AVFrame sized = *frame;
  sized.width = width;
  sized.height = height;
  int status = pool->Allocate(&sized, align);
  if (status < 0) {
    // Too large for the layout: the decoder's own buffer, copied or refused
    // later with the reason.
    return avcodec_default_get_buffer2(context, frame, flags);
  }
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    frame->buf[i] = sized.buf[i];
    frame->data[i] = sized.data[i];
    frame->linesize[i] = sized.linesize[i];
  }
  frame->extended_data = frame->data;
  return 0;
}

int PicturePool::Allocate(AVFrame *frame, const int align[AV_NUM_DATA_POINTERS]) {
  const FrameFormat *format = FormatOfPixFmt(frame->format);
  if (format == nullptr || frame->width <= 0 || frame->height <= 0) {
    return AVERROR(EINVAL);
  }
  int linesizes[4] = {};
  if (av_image_fill_linesizes(linesizes, static_cast<AVPixelFormat>(frame->format), frame->width) <
      0) {
    return AVERROR(EINVAL);
  }
  size_t rowAlign = kMinRowAlign;
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    while (align[i] > 0 && rowAlign % static_cast<size_t>(align[i]) != 0) {
      rowAlign *= 2;
    }
  }
  const size_t stride = LumaStride(*format, linesizes, rowAlign);
  const size_t planeHeight = AlignUp(static_cast<size_t>(frame->height), 2);
  const uint64_t frameBytes = FrameBytes(*format, stride, planeHeight);
  if (stride > kMaxDimension || frameBytes > kMaxFrameBytes) {
    return AVERROR(ERANGE);
  }
  const size_t bytes = static_cast<size_t>(frameBytes) + stride + kTailBytes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pool_ == nullptr || poolBytes_ != bytes) {
      av_buffer_pool_uninit(&pool_);
      pool_ = av_buffer_pool_init(bytes, nullptr);
      poolBytes_ = pool_ != nullptr ? bytes : 0;
    }
    frame->buf[0] = pool_ != nullptr ? av_buffer_pool_get(pool_) : nullptr;
  }
  if (frame->buf[0] == nullptr) {
    return AVERROR(ENOMEM);
  }
  uint8_t *base = frame->buf[0]->data;
  frame->data[0] = base;
  frame->linesize[0] = static_cast<int>(stride);
  frame->data[1] = base + stride * planeHeight;
  if (format->twoPlanes) {
    frame->linesize[1] = static_cast<int>(stride);
  } else {
    const size_t chromaStride = ChromaStride(*format, stride);
    frame->linesize[1] = frame->linesize[2] = static_cast<int>(chromaStride);
    frame->data[2] = frame->data[1] + chromaStride * ChromaRows(planeHeight);
  }
  return 0;
}

bool PicturePool::LayoutOf(const AVFrame *frame, LayoutRequest *layout) const {
  const FrameFormat *format = FormatOfPixFmt(frame->format);
  const AVBufferRef *buffer = frame->buf[0];
  if (format == nullptr || buffer == nullptr || frame->buf[1] != nullptr ||
      frame->data[0] != buffer->data || frame->linesize[0] <= 0) {
    return false;
  }
  const size_t stride = static_cast<size_t>(frame->linesize[0]);
  const size_t lumaBytes = static_cast<size_t>(frame->data[1] - frame->data[0]);
  if (lumaBytes % stride != 0) {
    return false;
  }
  const size_t planeHeight = lumaBytes / stride;
  if (format->twoPlanes) {
    if (static_cast<size_t>(frame->linesize[1]) != stride) {
      return false;
    }
  } else {
    const size_t chromaStride = ChromaStride(*format, stride);
    if (static_cast<size_t>(frame->linesize[1]) != chromaStride ||
        static_cast<size_t>(frame->linesize[2]) != chromaStride ||
        frame->data[2] != frame->data[1] + chromaStride * ChromaRows(planeHeight)) {
      return false;
    }
  }
  if (planeHeight < static_cast<size_t>(frame->height) ||
      FrameBytes(*format, stride, planeHeight) > buffer->size) {
    return false;
  }
  layout->format = format->format;
  layout->width = static_cast<uint64_t>(frame->width);
  layout->height = static_cast<uint64_t>(frame->height);
  layout->stride = stride;
  layout->planeHeight = planeHeight;
  layout->wholeSampleRows = true;
  return true;
}

}  // namespace framesig::host
