// The MD5 kind's checker, the host's own (the library never sees these
// frames): each frame's MD5 compared in order with its reference entry, or
// written into a recording, giving the same results as FrameCheck gives for
// the library's kinds. It also keeps the MD5 of the whole stream, the bytes
// FFmpeg's -f md5 hashes.
#ifndef FRAMESIG_HOST_MD5_CHECK_H
#define FRAMESIG_HOST_MD5_CHECK_H

#include <stdint.h>

#include <optional>
#include <string>

#include "checker/frame_check.h"
#include "checker/md5_digest.h"
#include "checker/md5_reference.h"
#include "frame/signed_planes.h"

namespace framesig::host {

struct Md5CheckSettings {
  bool generate = false;
  // A check's reference, read at Start; a recording's file, created there.
  std::string path;
  std::string name;  // how messages call it
  // The frame's layout (ResolveLayout took it, forLibrary false) and its
  // words for messages ("nv12 176x144").
  LayoutRequest layout;
  std::string layoutText;
  // The whole stream's MD5, compared at the end; with a per-frame reference
  // as well as without one (path empty).
  std::optional<Md5Digest> streamMd5;
};

class Md5Check {
 public:
  // Reads the reference (its sizes checked against the layout) or creates
  // the recording. On failure returns false with a one-line *error.
  bool Start(const Md5CheckSettings &settings, std::string *error);

  FrameCheckResult Frame(const uint8_t *frame);
  // A frame not compared: it takes its reference entry, whatever it holds.
  FrameCheckResult Skip();

  // Whether the stream's MD5 is all there is to compare: no MD5 per frame.
  bool streamLevel() const { return expectedStream_.has_value() && reference_.frames.empty(); }
  const std::optional<Md5Digest> &expectedStream() const { return expectedStream_; }
  // The MD5 of every frame's bytes as one stream; once, after the last
  // frame.
  Md5Digest StreamDigest();
  // Reference entries after the last frame, and in all.
  uint64_t Pending() const;
  uint64_t Entries() const { return reference_.frames.size(); }
  // Closes a recording; false with *error when its last bytes cannot be
  // written.
  bool Finish(std::string *error);

 private:
  Md5CheckSettings settings_;
  SignedPlanes planes_;
  Md5Reference reference_;
  std::optional<Md5Digest> expectedStream_;
  Md5Writer writer_;
  Md5Hasher frameHasher_;
  Md5Hasher streamHasher_;
  uint64_t frames_ = 0;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_MD5_CHECK_H
