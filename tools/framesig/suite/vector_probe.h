// The picture size of a test vector that comes without one (a fluster
// suite's vectors name only their output format): asked of ffprobe, which
// reads the vector as FFmpeg's decoders see it.
#ifndef FRAMESIG_TOOLS_SUITE_VECTOR_PROBE_H
#define FRAMESIG_TOOLS_SUITE_VECTOR_PROBE_H

#include <stdint.h>

#include <string>

namespace framesig::suite {

// The first video stream's width and height. On failure returns false with
// the reason (ffprobe missing, a file it cannot read).
bool ProbeSize(const std::string &path, uint32_t *width, uint32_t *height, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_VECTOR_PROBE_H
