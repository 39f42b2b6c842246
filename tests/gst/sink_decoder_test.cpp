// Two independent H.264 decoders agree: the CRCs framesigsink records behind
// GStreamer's avdec_h264 equal the ones the framesig command records from
// ffmpeg's decode of the same bitstream.
#include <gtest/gtest.h>

#include "sink_fixtures.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 60;

struct DecoderCase {
  const char *name;
  const char *sinkCaps;  // what reaches framesigsink
  const char *pixFmt;    // ffmpeg's output format
  const char *command;   // the command's --format
};

void PrintTo(const DecoderCase &c, std::ostream *out) {
  *out << c.name;
}

class SinkDecoder : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(SinkDecoder, AvdecCrcsEqualTheCommandOnFfmpegsDecode) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "x264enc", "h264parse", "avdec_h264", "videoconvert",
                            "tee", "queue", "filesink");
  if (!HaveProgram("ffmpeg")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  const DecoderCase &decoder = GetParam();
  TempDir dir;
  const std::string ref = dir.File("gst.yuvs");
  const std::string stream = dir.File("clip.h264");
  // 180 rows are not a whole number of macroblocks: the decoders crop.
  const PipelineRun gst =
      Launch("videotestsrc num-buffers=" + std::to_string(kFrames) +
             " pattern=ball ! video/x-raw,format=I420,width=320,height=180,framerate=30/1 ! "
             "x264enc ! h264parse ! video/x-h264,stream-format=byte-stream ! tee name=t ! queue ! "
             "avdec_h264 ! videoconvert ! " +
             decoder.sinkCaps + " ! " + Sink("mode=record reference=" + ShellQuote(ref)) +
             " t. ! queue ! filesink location=" + ShellQuote(stream));
  ASSERT_EQ(gst.status, 0) << gst.output;
  ASSERT_EQ(gst.frames.size(), static_cast<size_t>(kFrames)) << gst.output;

  const std::string raw = dir.File("ffmpeg.yuv");
  const RunResult ffmpeg =
      RunShell("ffmpeg -v error -i " + ShellQuote(stream) + " -f rawvideo -pix_fmt " +
               decoder.pixFmt + " " + ShellQuote(raw));
  ASSERT_EQ(ffmpeg.status, 0) << ffmpeg.err;
  const std::string commandRef = dir.File("ffmpeg.yuvs");
  const RunResult command = RunFramesig(
      {"record", "-o", commandRef, "--size", "320x180", "--format", decoder.command, raw});
  ASSERT_EQ(command.status, kExitPassed) << command.err;

  const std::vector<std::string> expected = Lines(commandRef);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(Lines(ref), expected);
  EXPECT_EQ(Signatures(gst), expected);
}

// NV12 goes through videoconvert; I420 is avdec_h264's own buffer, padded
// and described by a GstVideoMeta.
INSTANTIATE_TEST_SUITE_P(
    , SinkDecoder,
    ::testing::Values(DecoderCase{"Nv12", "video/x-raw,format=NV12", "nv12", "nv12"},
                      DecoderCase{"I420", "video/x-raw,format=I420", "yuv420p", "i420"}),
    CaseName());

}  // namespace
}  // namespace framesig_test
