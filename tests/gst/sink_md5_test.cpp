// The element's MD5 kind against FFmpeg: behind avdec_h264 (its own padded
// I420 buffers, and NV12 through videoconvert) the MD5s framesigsink records
// equal the hash column of ffmpeg -f framemd5 on its own decode of the same
// bitstream, and that framemd5 file checks the element's stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sink_fixtures.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 30;

struct Md5Case {
  const char *name;
  const char *sinkCaps;  // what reaches framesigsink
  const char *pixFmt;    // ffmpeg's output format
};

void PrintTo(const Md5Case &c, std::ostream *out) {
  *out << c.name;
}

// The hash column of a framemd5 file's rows.
std::vector<std::string> HashColumn(const std::string &path) {
  std::vector<std::string> hashes;
  for (const std::string &line : Lines(path)) {
    if (!line.empty() && line[0] != '#') {
      hashes.push_back(line.substr(line.rfind(',') + 2));
    }
  }
  return hashes;
}

class SinkMd5 : public ::testing::TestWithParam<Md5Case> {};

TEST_P(SinkMd5, RecordsFfmpegsFramemd5AndChecksAgainstIt) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "x264enc", "h264parse", "avdec_h264", "videoconvert",
                            "tee", "queue", "filesink");
  if (!HaveProgram("ffmpeg")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  const Md5Case &c = GetParam();
  TempDir dir;
  const std::string recorded = dir.File("gst.framemd5");
  const std::string stream = dir.File("clip.h264");
  const std::string decode = "x264enc ! h264parse ! video/x-h264,stream-format=byte-stream ! ";
  // 180 rows are not a whole number of macroblocks: the decoders crop.
  const PipelineRun gst =
      Launch("videotestsrc num-buffers=" + std::to_string(kFrames) +
             " pattern=ball ! video/x-raw,format=I420,width=320,height=180,framerate=30/1 ! " +
             decode + "tee name=t ! queue ! avdec_h264 ! videoconvert ! " + c.sinkCaps + " ! " +
             Sink("kind=md5 mode=record reference=" + ShellQuote(recorded)) +
             " t. ! queue ! filesink location=" + ShellQuote(stream));
  ASSERT_EQ(gst.status, 0) << gst.output;

  const std::string ffmpeg = dir.File("ffmpeg.framemd5");
  const RunResult decoded = RunShell("ffmpeg -v error -i " + ShellQuote(stream) + " -pix_fmt " +
                                     c.pixFmt + " -f framemd5 " + ShellQuote(ffmpeg));
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const std::vector<std::string> expected = HashColumn(ffmpeg);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(HashColumn(recorded), expected);
  EXPECT_EQ(Signatures(gst), expected);

  const PipelineRun check = Launch("filesrc location=" + ShellQuote(stream) +
                                   " ! h264parse ! avdec_h264 ! " + "videoconvert ! " + c.sinkCaps +
                                   " ! " + Sink("kind=md5 reference=" + ShellQuote(ffmpeg)));
  ASSERT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(Verdicts(check), std::vector<std::string>(kFrames, "match"));
}

INSTANTIATE_TEST_SUITE_P(, SinkMd5,
                         ::testing::Values(Md5Case{"Nv12", "video/x-raw,format=NV12", "nv12"},
                                           Md5Case{"I420", "video/x-raw,format=I420", "yuv420p"}),
                         CaseName());

}  // namespace
}  // namespace framesig_test
