// Every format the element takes, recorded from videotestsrc and checked
// back; the reference equals what the framesig command records from a
// packed dump of the same frames.
#include <gtest/gtest.h>

#include "sink_fixtures.h"

namespace framesig_test {
namespace {

// The same count goes to num-buffers and to the expected number of frame messages, verdicts and
// library matches, so a dropped or repeated frame shows up.
constexpr int kFrames = 60;
// GStreamer's default strides are rounded up to 4 bytes. At this width the rows need no rounding
// (320 luma and 160 chroma bytes in I420, twice that in 10 bits), so filesink's dump is packed as
// the command expects. A width such as 322 would put padding into the dump.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct FormatCase {
  const char *name;
  const char *caps;     // GStreamer's format name
  const char *command;  // the command's --format for the same bytes
};

void PrintTo(const FormatCase &c, std::ostream *out) {
  *out << c.name;
}

class SinkFormats : public ::testing::TestWithParam<FormatCase> {};

// Recording and checking both build their source here, so the second run generates the same frames
// as the first. The ball moves, so the frames are not all one picture.
std::string Source(const FormatCase &format) {
  return "videotestsrc num-buffers=" + std::to_string(kFrames) +
         " pattern=ball ! video/x-raw,format=" + format.caps + ",width=" + std::to_string(kWidth) +
         ",height=" + std::to_string(kHeight) + ",framerate=30/1";
}

TEST_P(SinkFormats, RecordsWhatTheCommandRecordsAndChecksBack) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "tee", "queue", "filesink");
  const FormatCase &format = GetParam();
  TempDir dir;
  const std::string ref = dir.File("gst.yuvs");
  const std::string raw = dir.File("frames.yuv");

  // Each tee branch has its own queue, and so its own thread. Without them the first sink would
  // block in preroll and the other would never get the buffer it needs to start.
  const PipelineRun record = Launch(Source(format) + " ! tee name=t ! queue ! " +
                                    Sink("mode=record reference=" + ShellQuote(ref)) +
                                    " t. ! queue ! filesink location=" + ShellQuote(raw));
  ASSERT_EQ(record.status, 0) << record.output;
  ASSERT_EQ(record.frames.size(), static_cast<size_t>(kFrames)) << record.output;
  EXPECT_EQ(Signatures(record), Lines(ref));

  const std::string commandRef = dir.File("command.yuvs");
  // The raw dump carries no caps, so size and format are spelled out again for the command.
  const RunResult command = RunFramesig({"record", "-o", commandRef, "--size",
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                         "--format", format.command, raw});
  ASSERT_EQ(command.status, kExitPassed) << command.err;
  EXPECT_EQ(Lines(ref), Lines(commandRef));

  const PipelineRun check =
      Launch(Source(format) + " ! " + Sink("mode=check reference=" + ShellQuote(ref)));
  ASSERT_EQ(check.status, 0) << check.output;
  // Comparing whole vectors checks the number of verdicts as well as their values.
  EXPECT_EQ(Verdicts(check), std::vector<std::string>(kFrames, "match"));
  EXPECT_EQ(Signatures(check), Lines(ref));
  ASSERT_EQ(check.summaries.size(), 1u) << check.output;
  EXPECT_TRUE(check.summaries[0].Bool("passed")) << check.summaries[0].Text();
  EXPECT_EQ(check.summaries[0].Uint64("library-match"), static_cast<uint64_t>(kFrames));
  EXPECT_EQ(check.summaries[0].Uint64("failures"), 0u);
  EXPECT_EQ(check.summaries[0].Uint64("copies"), 0u);
}

INSTANTIATE_TEST_SUITE_P(, SinkFormats,
                         ::testing::Values(FormatCase{"Nv12", "NV12", "nv12"},
                                           FormatCase{"Nv21", "NV21", "nv21"},
                                           FormatCase{"I420", "I420", "i420"},
                                           FormatCase{"Yv12", "YV12", "yv12"},
                                           FormatCase{"P010", "P010_10LE", "p010"},
                                           FormatCase{"I420p10", "I420_10LE", "i420p10"}),
                         CaseName());

}  // namespace
}  // namespace framesig_test
