// Small builders for MISR tests: a decoder payload from a frame's signatures,
// hand-made reference lines, and a handle bound to a reference or an output.
#ifndef FRAMESIG_TESTS_MISR_FIXTURES_H
#define FRAMESIG_TESTS_MISR_FIXTURES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "framesig.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace framesig_test {

// The four signatures of one buffer.
struct MisrBuffer {
  uint32_t dpbLuma;
  uint32_t dpbChroma;
  uint32_t opbLuma;
  uint32_t opbChroma;
};

// A frame as the decoder reports it. The first field's bufferCount is
// first.size(), the second field's second.size().
struct MisrFrame {
  std::vector<MisrBuffer> first;
  std::vector<MisrBuffer> second;  // empty: no second-field entries
  uint32_t pictureFlags = 0;
  uint32_t pixelFormat = VIDEO_MISR_PIXEL_FORMAT_NV12;
  uint32_t bitDepthY = VIDEO_MISR_BITDEPTH_8;
  uint32_t bitDepthC = VIDEO_MISR_BITDEPTH_8;
  uint32_t version = VIDEO_MISR_PAYLOAD_VERSION;
};

// The default picture of every payload and line: 352x288, shown whole.
constexpr uint32_t kWidth = 352;
constexpr uint32_t kHeight = 288;

// A payload whose entries are DPB and OPB of the first field, then (when
// `second` is given) DPB and OPB of the second field. An entry carries four
// pairs of its own: a buffer from 4 on is, as the decoder lays it out, the
// bytes that follow its entry, so only buffers 0 to 3 are carried as given.
VideoMISRPayload MisrPayload(const MisrFrame &frame);

// One reference line as a generating checker writes it, for the default
// picture with bit depths of 8 bits.
std::string MisrLine(uint32_t frameNum, const MisrBuffer &buffer);

// A reference file's text: the title line, then each line and a line feed.
std::string MisrReference(const std::vector<std::string> &lines);

extern const char kMisrTitle[];

// The truth table of the second-field condition, which the writer and the
// set read share: a set has second-field lines when pictureFlags & 3 is 0
// and the second field's dpbLuma[0] and dpbChroma[0] are both nonzero.
struct SecondFieldCase {
  bool luma0Set;    // second field's dpbLuma[0] nonzero
  bool chroma0Set;  // second field's dpbChroma[0] nonzero
  uint32_t pictureFlags;
  bool secondFieldLines;
};
const std::vector<SecondFieldCase> &SecondFieldTruthTable();

// A MISR handle with a temporary directory, the log capture and helpers to
// bind a reference or an output file and run frames through ops.checkFrame.
class MisrHandleTest : public LogTest {
 protected:
  void TearDown() override;

  // Writes `text` as the reference "ref.misr" and binds a checking handle
  // to it in the given mode.
  void BindReference(const std::string &text, int32_t mode = VIDEO_CRC_CHECK_SEQUENTIAL);
  // Binds a generating handle to the output "out.misr".
  void BindOutput();
  std::string Output() const { return ReadFile(dir_.File("out.misr")); }

  // Runs one frame through ops.checkFrame; *match starts as `matchBefore`.
  int32_t Check(VideoMISRPayload *payload, int32_t *match, int32_t matchBefore = -1);

  TempDir dir_;
  VideoCRCCheckerHandle handle_ = {};
};

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_MISR_FIXTURES_H
