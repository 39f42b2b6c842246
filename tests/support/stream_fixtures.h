// Deterministic frames, payloads and checkers for the reliability tests: the
// same stream number and frame index always give the same bytes, so a stream
// recorded in one place can be checked in another (another thread, another
// process) and the results compared.
#ifndef FRAMESIG_TESTS_STREAM_FIXTURES_H
#define FRAMESIG_TESTS_STREAM_FIXTURES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "framesig.h"

namespace framesig_test {

// A two-plane (NV12) frame whose buffer holds exactly the bytes its geometry
// describes: a luma plane of stride x height and a chroma plane of
// stride x height / 2 behind it. A read past it is a read past the client's
// buffer.
struct Nv12Frame {
  std::vector<uint8_t> bytes;
  VideoCRCFrameInfo info;
};

constexpr uint32_t kFrameWidth = 64;
constexpr uint32_t kFrameHeight = 48;

// Frame `index` of stream `stream`: every byte derived from both numbers.
Nv12Frame MakeFrame(uint32_t stream, uint32_t index);

// A version-1.0 payload of frame `index` of stream `stream`: an NV12 picture
// with `buffers` buffers in one DPB and one OPB entry, and second-field
// entries as well when `secondField` is set.
VideoMISRPayload MakePayload(uint32_t stream, uint32_t index, uint32_t buffers = 2,
                             bool secondField = false);

// One checker handle, destroyed with the object.
class Checker {
 public:
  Checker(uint32_t generate, uint32_t kind);
  ~Checker();
  Checker(const Checker &) = delete;
  Checker &operator=(const Checker &) = delete;

  // Generating: outputDir + basename(fileName). Checking: refDir + fileName.
  int32_t ConfigureOutput(const std::string &outputDir, const std::string &fileName);
  int32_t ConfigureReference(const std::string &refDir, const std::string &fileName);

  // One recording or checking call through the handle's table. The match
  // flag starts at -1 so that a call which leaves it alone shows.
  int32_t Check(Nv12Frame &frame, int32_t *match);
  int32_t Check(VideoMISRPayload &payload, int32_t *match);

  VideoCRCCheckerHandle &handle() { return handle_; }

 private:
  VideoCRCCheckerHandle handle_;
};

// The lines of a text, each with its line feed.
std::vector<std::string> SplitLines(const std::string &text);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_STREAM_FIXTURES_H
