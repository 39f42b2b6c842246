// The sidecar a recording leaves beside its reference: REF.json, a small
// JSON file of what the reference was recorded from (its kind, the frames'
// layout or the MISR block size, the frame count, the tool's version, the
// decoder's command line when a suite recorded it, and the date). A check
// reads it, so that the layout is checked instead of guessed: an option that
// contradicts it is refused with both values named, and an option not given
// is taken from it. The reference itself stays exactly as the library and
// its peers read it; the sidecar is told from other JSON files (an MD5
// reference's .json) by its "framesig" object.
#ifndef FRAMESIG_HOST_CHECKER_REFERENCE_SIDECAR_H
#define FRAMESIG_HOST_CHECKER_REFERENCE_SIDECAR_H

#include <stdint.h>

#include <string>

#include "frame/frame_layout.h"
#include "frame/geometry.h"
#include "framesig.h"

namespace framesig::host {

constexpr const char kSidecarSuffix[] = ".json";
// The sidecar's own version, in its "framesig" object; a reader refuses a
// later one rather than misread it.
constexpr uint64_t kSidecarVersion = 1;

struct ReferenceSidecar {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  // A CRC or MD5 reference's frames, sizes in pixels and the stride in bytes.
  LayoutRequest layout;
  uint64_t payloadSize = 0;  // a MISR reference's bytes per metadata block
  uint64_t frames = 0;       // frames recorded
  std::string version;       // the recording tool's
  std::string decoder;       // the decoder's command line; empty when not known
  std::string recorded;      // when, UTC ISO 8601: "2026-12-25T07:50:10Z"
};

// REF.json.
std::string SidecarPath(const std::string &reference);

// The date and time now, UTC, as ISO 8601 with seconds.
std::string UtcTimestamp();

// The sidecar as JSON text, and back. ParseSidecar refuses, with a one-line
// *error, text that is no JSON, JSON that is not a framesig sidecar (no
// "framesig" object), one of a later sidecar version, and members missing
// or of the wrong type or value.
std::string SidecarText(const ReferenceSidecar &sidecar);
bool ParseSidecar(const std::string &text, ReferenceSidecar *sidecar, std::string *error);

enum class SidecarRead { kAbsent, kRead, kBad };

// Reads the sidecar of reference. kAbsent when there is none; kBad with a
// one-line *error naming the file when it cannot be read or parsed.
SidecarRead ReadSidecar(const std::string &reference, ReferenceSidecar *sidecar,
                        std::string *error);

// Writes the sidecar of reference whole: into a private file beside it,
// flushed to disc, then renamed over it. On failure nothing is left but an
// older sidecar, and returns false with *error.
bool WriteSidecar(const std::string &reference, const ReferenceSidecar &sidecar,
                  std::string *error);

// Removes the sidecar of reference, when it is one: a reference recorded
// without one must not keep the sidecar of the reference it replaced.
void RemoveSidecar(const std::string &reference);

// The layout options of a check reconciled with the sidecar (read from
// sidecarPath): --format, --size and --crop (what is signed) and
// --payload-size must say what the sidecar says when given; --stride and
// --plane-height (the input's buffers, which may be padded otherwise) may
// differ. Each one not given is taken from the sidecar, but --stride and
// --plane-height only for raw frames (rawFrames): decoded pictures bring
// their buffers' own. *payloadSize is --payload-size when
// *payloadSizeGiven. kind is the check's. On a contradiction returns false
// with a one-line *error naming the option, its value and the sidecar's.
// An option whose text is not a value at all is left for BuildGeometry to
// name.
bool ApplySidecar(const ReferenceSidecar &sidecar, const std::string &sidecarPath, uint32_t kind,
                  bool rawFrames, GeometryArgs *geometry, bool *payloadSizeGiven,
                  uint64_t *payloadSize, std::string *error);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_CHECKER_REFERENCE_SIDECAR_H
