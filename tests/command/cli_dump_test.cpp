// --dump-failed DIR: the raw bytes of the first failing frames, by cause, a
// file each, with an index read back with Python's json parser; bounded by
// --dump-limit; a frame that cannot be written fails the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "report_reader.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

Layout SampleLayout() {
  Layout layout;
  layout.width = 176;
  layout.height = 144;
  return layout;
}

// The quick start's variant of the sample decode: frame 9 dropped, frame 16
// shown twice (at 15 and 16 of the variant).
std::string Variant(const std::string &frames, const Layout &layout) {
  std::string variant;
  for (int i = 0; i < 24; ++i) {
    if (i != 9) {
      variant += FrameAt(frames, layout, i == 17 ? 16 : i);
    }
  }
  return variant;
}

TEST(CliDumpTest, WritesTheFailingFramesByCauseWithAnIndex) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const Layout layout = SampleLayout();
  const std::string frames = ReadFile(SamplesDir() + "clip_nv12.yuv");
  TempDir dir;
  WriteFile(dir.File("variant.yuv"), Variant(frames, layout));
  const std::string check =
      FramesigCommand({"check", "-q", "--ref", SamplesDir() + "clip_nv12.yuvs", "--size", "176x144",
                       "--dump-failed", dir.File("dump")});
  // Read again from the file, or kept as it came through a pipe.
  for (const std::string &command :
       {check + " " + ShellQuote(dir.File("variant.yuv")),
        "cat " + ShellQuote(dir.File("variant.yuv")) + " | " + check + " -"}) {
    SCOPED_TRACE(command);
    const RunResult run = RunShell(command);
    EXPECT_EQ(run.status, kExitFailed) << run.err;
    // The repeat is the one failing frame: the frames after the drop match.
    EXPECT_TRUE(ReadFile(dir.File("dump/frame-000016.yuv")) == FrameAt(frames, layout, 16))
        << "the dumped bytes are not the repeated frame's";
    JsonValue index;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadFile(dir.File("dump/index.json")), &index, &error)) << error;
    EXPECT_EQ(index["format"].string, "nv12");
    EXPECT_EQ(index["pix_fmt"].string, "nv12");
    EXPECT_EQ(index["size"]["width"].number, 176);
    EXPECT_EQ(index["size"]["height"].number, 144);
    EXPECT_EQ(index["stride"].number, 176);
    EXPECT_EQ(index["frame_bytes"].number, static_cast<double>(layout.FrameBytes()));
    EXPECT_EQ(index["failed"].number, 1);
    ASSERT_EQ(index["frames"].items.size(), 1u);
    const JsonValue &dumped = index["frames"].items[0];
    EXPECT_EQ(dumped["frame"].number, 16);
    EXPECT_EQ(dumped["cause"].string, "repeat");
    EXPECT_EQ(dumped["file"].string, "frame-000016.yuv");
    EXPECT_EQ(dumped["play"].string,
              "ffplay -f rawvideo -pixel_format nv12 -video_size 176x144 frame-000016.yuv");
    ASSERT_EQ(RunShell("rm -r " + ShellQuote(dir.File("dump"))).status, 0);
  }
}

// ffmpeg reads a dumped frame as the rawvideo its index names: its framemd5
// is that of the input's frame.
TEST(CliDumpTest, FfmpegReadsADumpedFrameAsTheIndexSays) {
  if (!HaveProgram("ffmpeg")) {
    GTEST_SKIP() << "ffmpeg is not installed (Debian's ffmpeg; .ci/run installs it)";
  }
  const Layout layout = SampleLayout();
  const std::string frames = ReadFile(SamplesDir() + "clip_nv12.yuv");
  TempDir dir;
  WriteFile(dir.File("variant.yuv"), Variant(frames, layout));
  WriteFile(dir.File("frame16.yuv"), FrameAt(frames, layout, 16));
  ASSERT_EQ(RunFramesig({"check", "-q", "--ref", SamplesDir() + "clip_nv12.yuvs", "--size",
                         "176x144", "--dump-failed", dir.File("dump"), dir.File("variant.yuv")})
                .status,
            kExitFailed);
  const auto md5 = [](const std::string &file) {
    return RunShell(Ffmpeg() + " -f rawvideo -pixel_format nv12 -video_size 176x144 -i " +
                    ShellQuote(file) + " -f framemd5 - | grep -v '^#'")
        .out;
  };
  EXPECT_FALSE(md5(dir.File("frame16.yuv")).empty());
  EXPECT_EQ(md5(dir.File("dump/frame-000016.yuv")), md5(dir.File("frame16.yuv")));
}

// Where every frame fails, --dump-limit frames are written, the first ones,
// and the index counts the others; a frame that cannot be written fails
// the run with exit 2.
TEST(CliDumpTest, TheLimitBoundsTheFramesAndAFailedWriteIsAnError) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const Layout layout;
  TempDir dir;
  WriteFile(dir.File("ref.yuvs"), CrcLines(OracleCrcs(RandomFrames(layout, 20, 51), layout)));
  WriteFile(dir.File("in.yuv"), RandomFrames(layout, 20, 52));
  const std::vector<std::string> check =
      Join({"check", "-q", "--ref", dir.File("ref.yuvs")}, layout.Args());
  const RunResult run = RunFramesig(
      Join(check, {"--dump-failed", dir.File("dump"), "--dump-limit", "3", dir.File("in.yuv")}));
  EXPECT_EQ(run.status, kExitFailed) << run.err;
  EXPECT_EQ(RunShell("ls " + ShellQuote(dir.File("dump"))).out,
            "frame-000000.yuv\nframe-000001.yuv\nframe-000002.yuv\nindex.json\n");
  JsonValue index;
  std::string error;
  ASSERT_TRUE(ParseJson(ReadFile(dir.File("dump/index.json")), &index, &error)) << error;
  EXPECT_EQ(index["failed"].number, 20);
  EXPECT_EQ(index["limit"].number, 3);
  EXPECT_EQ(index["frames"].items.size(), 3u);
  EXPECT_TRUE(ReadFile(dir.File("dump/frame-000002.yuv")) ==
              FrameAt(RandomFrames(layout, 20, 52), layout, 2));

  // A folder where the frame's file would be written first.
  ASSERT_EQ(mkdir(dir.File("blocked").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("blocked/frame-000000.yuv.partial").c_str(), 0755), 0);
  const RunResult blocked =
      RunFramesig(Join(check, {"--dump-failed", dir.File("blocked"), dir.File("in.yuv")}));
  EXPECT_EQ(blocked.status, kExitError);
  EXPECT_NE(blocked.err.find("cannot write " + dir.File("blocked/frame-000000.yuv") +
                             " (--dump-failed): Is a directory"),
            std::string::npos)
      << blocked.err;
  EXPECT_FALSE(FileExists(dir.File("blocked/index.json")));

  WriteFile(dir.File("plain"), "");
  const struct {
    std::vector<std::string> options;
    std::string message;
  } kCases[] = {
      {{"--dump-limit", "3"}, "--dump-limit goes with --dump-failed DIR"},
      {{"--dump-failed", dir.File("d"), "--dump-limit", "0"},
       "--dump-limit must be a number of frames from 1 to 100000, not '0'"},
      {{"--dump-failed", dir.File("plain")},
       "--dump-failed " + dir.File("plain") + " is not a folder"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.message);
    const RunResult refused = RunFramesig(Join(Join(check, c.options), {dir.File("in.yuv")}));
    EXPECT_EQ(refused.status, kExitError);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
  }
  const RunResult misr =
      RunFramesig({"check", "-q", "--ref", SamplesDir() + "clip.misr", "--dump-failed",
                   dir.File("m"), SamplesDir() + "clip.payloads"});
  EXPECT_EQ(misr.status, kExitError);
  EXPECT_NE(misr.err.find("--dump-failed writes raw frames: not MISR blocks"), std::string::npos)
      << misr.err;
}

}  // namespace
}  // namespace framesig_test
