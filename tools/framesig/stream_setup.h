// What a record or check run reads, worked out from its options before
// anything is opened: the kind, the layout and size of one input record and
// the frames not to compare.
#ifndef FRAMESIG_TOOLS_STREAM_SETUP_H
#define FRAMESIG_TOOLS_STREAM_SETUP_H

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "checker/md5_digest.h"
#include "checker/reference_sidecar.h"
#include "frame/frame_set.h"
#include "frame/geometry.h"
#include "framesig.h"
#include "options.h"

namespace framesig::cli {

struct StreamSetup {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  host::FrameGeometry geometry;
  size_t recordBytes = 0;
  host::FrameSet skip;
  // --decode: the decoder gives every picture's layout, held to decoded.
  bool decode = false;
  host::DecodedGeometry decoded;
  std::optional<host::Md5Digest> streamMd5;  // --stream-md5
  // A check: the sidecar of its reference, whose layout it took.
  std::optional<host::ReferenceSidecar> sidecar;
};

// Checks the options against each other and against the sidecar of a
// checked reference, and fills *setup. On a problem returns false with a
// one-line *error.
bool PrepareStream(const Options &options, StreamSetup *setup, std::string *error);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_STREAM_SETUP_H
