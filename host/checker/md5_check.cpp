/*
 * Hashes each frame for its own digest and again into a running digest of the whole stream, then
 * records the frame's digest or compares it with the reference entry at the same index. Start has
 * to succeed first: it sets the planes, begins both hashers, and opens the recording or loads the
 * reference. Frame and Skip advance one shared counter, which picks the entry and gives Pending
 * its remainder.
 */
#include "checker/md5_check.h"

#include <errno.h>

#include "checker/frame_md5.h"

namespace framesig::host {

bool Md5Check::Start(const Md5CheckSettings &settings, std::string *error) {
  settings_ = settings;
  planes_ = CroppedPlanes(settings.layout);
  if (!Md5Available(error)) {
    return false;
  }
  if (!frameHasher_.Begin() || !streamHasher_.Begin()) {
    *error = "libcrypto cannot make an MD5 here (is MD5 disabled in OpenSSL's configuration?)";
    return false;
  }
  expectedStream_ = settings.streamMd5;
  if (settings.generate) {
    Md5FileFormat format = Md5FileFormat::kFrameMd5;
    // The name decides the format and the path is the fallback; if neither has a known extension,
    // framemd5 stands.
    if (!Md5FileFormatOf(settings.name, &format)) {
      Md5FileFormatOf(settings.path, &format);
    }
    return writer_.Open(settings.path, format, settings.layout.cropWidth,
                        settings.layout.cropHeight, error);
  }
  if (settings.path.empty()) {
    return true;  // the stream's MD5 alone
  }
  if (!ReadMd5Reference(settings.path, settings.name, &reference_, error) ||
      !CheckMd5Sizes(reference_, settings.name, planes_.packedBytes, settings.layoutText, error)) {
    return false;
  }
  if (reference_.stream && expectedStream_) {
    *error = settings.name + " holds the stream's MD5, and --stream-md5 gives one too: give one";
    return false;
  }
  // From here on both sources of a stream MD5 look alike to streamLevel() and the final
  // comparison.
  if (reference_.stream) {
    expectedStream_ = reference_.stream;
  }
  return true;
}

FrameCheckResult Md5Check::Frame(const uint8_t *frame) {
  FrameCheckResult result;
  const uint64_t index = frames_++;
  FrameMd5(frame, planes_, &frameHasher_, &result.md5);
  AddFrame(frame, planes_, &streamHasher_);
  result.hasSignature = true;
  result.identity.key = FrameKey::Of(Md5Key(result.md5));
  if (settings_.generate) {
    // Cleared so that writeError cannot carry a value left by an earlier call.
    errno = 0;
    if (!writer_.Add(result.md5, planes_.packedBytes)) {
      result.writeFailed = true;
      result.writeError = errno;
      return result;
    }
    result.verdict = Verdict::kRecorded;
    return result;
  }
  if (streamLevel()) {
    // Compared once, at the end of the stream.
    result.verdict = Verdict::kSkipped;
    result.identity.aligned = false;
    return result;
  }
  // With 3 entries, the fourth frame has index 3 and ends here.
  if (index >= reference_.frames.size()) {
    result.verdict = Verdict::kReferenceEnded;
    return result;
  }
  result.match = reference_.frames[index].digest == result.md5;
  result.verdict = result.match ? Verdict::kMatch : Verdict::kMismatch;
  return result;
}

// Neither hasher sees the frame, so the stream's digest leaves it out, but the counter moves so
// that the next frame meets its own entry.
FrameCheckResult Md5Check::Skip() {
  ++frames_;
  FrameCheckResult result;
  result.verdict = Verdict::kSkipped;
  result.identity.key = FrameKey::Wildcard();
  return result;
}

Md5Digest Md5Check::StreamDigest() {
  const Md5Digest digest = streamHasher_.End();
  streamHasher_.Begin();
  return digest;
}

uint64_t Md5Check::Pending() const {
  // The test keeps the unsigned subtraction from wrapping: 5 frames against 3 entries leave 0.
  return frames_ < reference_.frames.size() ? reference_.frames.size() - frames_ : 0;
}

bool Md5Check::Finish(std::string *error) {
  return writer_.Close(error);
}

}  // namespace framesig::host
