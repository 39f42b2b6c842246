/*
 * Supplies the frames of a run one at a time from a mapped file, a sequential read or a decoder.
 * Open settles which: decoding if asked, else a mapping where the file allows it, else a buffer of
 * one record. Next passes each call to the matching method by testing the decode setting and
 * mapped(), and Finish is called after the last frame to compare a mapped file's size with the one
 * it began with.
 */
#include "input/frame_input.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace framesig::cli {

namespace {

constexpr size_t kFallbackPageSize = 4096;

// A buffer for one frame, starting on a page boundary: the kernel copies
// from the page cache or a pipe two to three times faster into a page-aligned
// buffer than into one that malloc places a few bytes past a boundary, and
// on 8K frames that copy is most of the work.
unsigned char *AllocateFrame(size_t bytes) {
  // sysconf returns -1 on failure, which would be a useless alignment; the constant takes its
  // place.
  const long page = sysconf(_SC_PAGESIZE);
  void *memory = nullptr;
  if (posix_memalign(&memory, page > 0 ? static_cast<size_t>(page) : kFallbackPageSize, bytes) !=
      0) {
    return nullptr;
  }
  return static_cast<unsigned char *>(memory);
}

}  // namespace

void FrameInput::FreeFrame::operator()(unsigned char *frame) const {
  // Memory from posix_memalign must go back through free, not delete.
  free(frame);
}

FrameInput::~FrameInput() = default;

bool FrameInput::Open(const InputSettings &settings, std::string *error) {
  settings_ = settings;
  // The decoder reads the path itself, so source_, mapped_ and buffer_ stay unused in this mode.
  if (settings.decode) {
    name_ = "bitstream " + settings.path;
    host::DecoderOptions options;
    options.hwaccel = settings.hwaccel;
    return decoder_.Open(settings.path, options, error);
  }
  if (!source_.Open(settings.path, error)) {
    return false;
  }
  name_ = source_.name();
  std::string reason;
  // A file that cannot be mapped (some file systems) is read instead.
  if (source_.regularFile() && source_.fileSize() != 0 &&
      mapped_.Map(source_.fd(), source_.fileSize(), &reason)) {
    return true;
  }
  // An empty regular file comes here too, since mapped() takes a size of zero to mean that there
  // is no mapping.
  buffer_.reset(AllocateFrame(settings.recordBytes));
  if (!buffer_) {
    *error = "cannot allocate the " + std::to_string(settings.recordBytes) + " bytes of one frame";
    return false;
  }
  return true;
}

std::string FrameInput::PartialFrame(uint64_t bytes, uint64_t frame) const {
  return name_ + " ends in a partial frame: " + std::to_string(bytes) + " of " +
         std::to_string(settings_.recordBytes) + " bytes after " + std::to_string(frame) +
         " whole frames";
}

FrameInput::Result FrameInput::Next(uint64_t frame, InputFrame *out, std::string *error) {
  if (settings_.decode) {
    return NextDecoded(frame, out, error);
  }
  return mapped() ? NextMapped(frame, out, error) : NextRead(frame, out, error);
}

FrameInput::Result FrameInput::NextMapped(uint64_t frame, InputFrame *out, std::string *error) {
  const uint64_t record = settings_.recordBytes;
  // recordBytes must not be zero. With 1000 bytes and records of 300, whole is 3 and rest is 100:
  // frames 0 to 2 are returned, frame 3 fails as partial, and frame 4 is the end.
  const uint64_t whole = mapped_.size() / record;
  if (frame >= whole) {
    const uint64_t rest = mapped_.size() - whole * record;
    if (frame > whole || rest == 0) {
      return Result::kEnd;
    }
    *error = PartialFrame(rest, frame);
    return Result::kFailed;
  }
  // Points straight into the mapping, so the file is first touched when the caller reads the
  // frame.
  out->data = mapped_.At(frame * record);
  return Result::kFrame;
}

FrameInput::Result FrameInput::NextRead(uint64_t frame, InputFrame *out, std::string *error) {
  // The same buffer is filled each time, which overwrites the previous frame. Reading is
  // sequential: frame serves only the error text and does not choose a record.
  switch (source_.Read(buffer_.get(), settings_.recordBytes)) {
    case FrameSource::Result::kFrame:
      out->data = buffer_.get();
      return Result::kFrame;
    case FrameSource::Result::kEnd:
      return Result::kEnd;
    case FrameSource::Result::kInterrupted:
      return Result::kInterrupted;
    case FrameSource::Result::kPartial:
      *error = PartialFrame(source_.partialBytes(), frame);
      return Result::kFailed;
    case FrameSource::Result::kError:
      break;
  }
  *error = "cannot read " + name_ + ": " + strerror(source_.error());
  return Result::kFailed;
}

FrameInput::Result FrameInput::NextDecoded(uint64_t frame, InputFrame *out, std::string *error) {
  host::DecodedPicture picture;
  switch (decoder_.Next(&picture, error)) {
    case host::LibavDecoder::Result::kPicture:
      break;
    case host::LibavDecoder::Result::kEnd:
      return Result::kEnd;
    case host::LibavDecoder::Result::kError:
      return Result::kFailed;
  }
  host::FrameLayout layout;
  // FitDecodedPicture leaves its reason in *error, and the input's name and frame number are then
  // put before it.
  if (!host::FitDecodedPicture(settings_.decoded, picture.layout, &layout, error)) {
    *error = name_ + ", frame " + std::to_string(frame) + ": " + *error;
    return Result::kFailed;
  }
  // Only the pointer is taken, not the pixels, so the picture must stay with the decoder until the
  // next call.
  out->data = picture.data;
  out->info = layout.info;
  out->semiPlanar = layout.semiPlanar;
  return Result::kFrame;
}

bool FrameInput::Finish(std::string *error) {
  uint64_t now = 0;
  // Only a mapping is compared; for read or decoded input this returns true at once.
  if (mapped() && !mapped_.SameSize(source_.fd(), &now)) {
    *error = name_ + " changed its size during the run, from " + std::to_string(mapped_.size()) +
             " to " + std::to_string(now) + " bytes: its frames are not the ones checked";
    return false;
  }
  return true;
}

}  // namespace framesig::cli
