// Inputs for the framesig command's tests: raw frames in the layouts the
// command reads, MISR metadata blocks, and runs with a JSON report to read
// the verdicts from.
#ifndef FRAMESIG_TESTS_CLI_FIXTURES_H
#define FRAMESIG_TESTS_CLI_FIXTURES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "framesig.h"
#include "report_reader.h"
#include "temp_dir.h"

namespace framesig_test {

// One raw frame layout as the geometry options describe it.
struct Layout {
  std::string format = "nv12";
  uint32_t width = 64;
  uint32_t height = 48;
  uint32_t stride = 0;       // in bytes; 0: a row of samples
  uint32_t planeHeight = 0;  // 0: the height
  std::string crop;          // "X,Y,W,H" in pixels, or empty

  bool SemiPlanar() const { return format == "nv12" || format == "nv21" || format == "p010"; }
  // Bytes of one sample: 2 for the 10-bit formats (p010, i420p10).
  uint32_t SampleBytes() const { return format == "p010" || format == "i420p10" ? 2 : 1; }
  // In bytes; by default one row of samples.
  uint32_t Stride() const { return stride != 0 ? stride : width * SampleBytes(); }
  uint32_t PlaneHeight() const { return planeHeight != 0 ? planeHeight : height; }
  // Two planes: the luma plane and (plane height + 1) / 2 rows of chroma,
  // each the stride rounded up to even. Three planes: the luma plane and two
  // planes of half the stride (rounded up to whole samples) and half the
  // plane height, rounded up.
  size_t FrameBytes() const;
  // What the library is given: for a 10-bit format the widths and crop
  // columns in bytes, as an 8-bit frame of twice the width.
  VideoCRCFrameInfo Info() const;
  // --size, --format, and --stride / --plane-height / --crop when set.
  std::vector<std::string> Args() const;
};

// count frames of pseudo-random bytes, one after another.
std::string RandomFrames(const Layout &layout, int count, uint32_t seed);
// Frame i of a run of frames.
std::string FrameAt(const std::string &frames, const Layout &layout, int i);
// The frames in the given order (indices into frames).
std::string Reordered(const std::string &frames, const Layout &layout,
                      const std::vector<int> &order);

// The oracle's CRC of every frame, and those CRCs as a reference file holds them.
std::vector<uint32_t> OracleCrcs(const std::string &frames, const Layout &layout);
std::string CrcLines(const std::vector<uint32_t> &crcs);
std::string Hex8(uint32_t value);  // "%08X"

// One frame's metadata block: a version-1.0 payload of an NV12 picture with
// a DPB and an OPB entry; signatures derived from base, unless given.
struct MisrFrame {
  uint32_t base = 0x1000;
  uint32_t buffers = 1;
  uint32_t version = VIDEO_MISR_PAYLOAD_VERSION;
  bool zeroDpbLuma = false;    // buffer 0's DPB luma reads all zeros
  bool onesOpbChroma = false;  // buffer 0's OPB chroma reads all ones
};
// The block, padded to size bytes with filler the library does not read.
std::string MisrBlock(const MisrFrame &frame, size_t size = sizeof(VideoMISRPayload));

// A run of framesig with --json added, and what the JSON says.
struct JsonRun {
  RunResult run;
  JsonValue json;
  std::vector<std::string> verdicts;  // per frame, in order
  std::string jsonError;              // empty when the JSON parsed
};
JsonRun RunWithJson(const TempDir &dir, std::vector<std::string> arguments,
                    const std::string &stdinFile = std::string());

// The count in the text report's summary row name ("  match   3"), or -1
// when there is no such row.
long SummaryCount(const std::string &out, const std::string &name);

// ffmpeg as the decode tests run it: no prompts, errors only, overwriting.
std::string Ffmpeg();
// Encodes frames of ffmpeg's testsrc pattern at 176x144, 25 fps, into path:
// H.264 with libx264 where ffmpeg has it, MPEG-4 Part 2 otherwise.
RunResult EncodeTestClip(const std::string &path, int frames);

// Tests of real decodes of one clip (EncodeTestClip, kEncodedClipFrames
// frames), encoded once for the whole test suite. They skip, with a message,
// where ffmpeg or the report parsers are missing.
constexpr int kEncodedClipFrames = 24;
class EncodedClipTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static std::string Clip() { return dir_->File("clip.mp4"); }
  // The directory the clip and the test's files are in.
  static TempDir &Dir() { return *dir_; }

 private:
  static TempDir *dir_;
  static RunResult encoded_;
};

// n copies of text.
std::vector<std::string> Repeat(const std::string &text, size_t n);
// a followed by b.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_CLI_FIXTURES_H
