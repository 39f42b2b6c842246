// framesig record and check --decode: bitstreams decoded in the command's
// own process by FFmpeg's libraries. The oracle is ffmpeg's own decode piped
// out as raw frames, signed by the bitwise CRC: every clip's in-process
// signatures must be exactly those, whatever the codec, bit depth and
// layout, and a bitstream that cannot be decoded is a clear error. Skipped
// where ffmpeg or one of its encoders is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 8;

struct Clip {
  const char *name;     // the file, its extension the container
  const char *encoder;  // ffmpeg's encoder, checked for before use
  const char *options;  // the encode's own options
  const char *pixFmt;   // what the decoder gives, and the pipe is asked for
  const char *format;   // framesig's name of that format
  uint32_t width;
  uint32_t height;
};

// The codecs and layouts a decode meets: H.264 with a coded height above
// the picture (the decoder's crop); widths whose rows need no padding and
// ones that do (three-plane pictures are then packed, since their chroma
// passes read the luma rows at half the stride); 10-bit HEVC; VP9, MPEG-2
// and MPEG-4; 10-bit H.264; and raw two-plane frames, which the decoder
// keeps in buffers of its own.
constexpr Clip kClips[] = {
    {"h264_256x144.mp4", "libx264", "-preset ultrafast", "yuv420p", "i420", 256, 144},
    {"h264_176x120.mkv", "libx264", "-preset ultrafast", "yuv420p", "i420", 176, 120},
    {"h264_320x180.ts", "libx264", "-preset ultrafast -bf 2", "yuv420p", "i420", 320, 180},
    {"hevc10_320x180.mkv", "libx265", "-preset ultrafast -x265-params log-level=error",
     "yuv420p10le", "i420p10", 320, 180},
    {"vp9_322x182.webm", "libvpx-vp9", "-deadline realtime -cpu-used 8", "yuv420p", "i420", 322,
     182},
    {"mpeg2_176x144.mpg", "mpeg2video", "-q:v 4", "yuv420p", "i420", 176, 144},
    {"mpeg4_176x144.avi", "mpeg4", "-q:v 4", "yuv420p", "i420", 176, 144},
    {"raw_nv12_66x40.nut", "rawvideo", "", "nv12", "nv12", 66, 40},
    {"h264_10bit_176x144.mkv", "libx264", "-preset ultrafast", "yuv420p10le", "i420p10", 176, 144},
};

class CliDecodeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (HaveProgram("ffmpeg")) {
      dir_ = new TempDir;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    FRAMESIG_REQUIRE_REPORT_PARSERS();
    if (!FRAMESIG_HAVE_LIBAV) {
      GTEST_SKIP() << "this build has no FFmpeg libraries for its target (libavformat-dev, "
                      "libavcodec-dev): the command cannot decode in-process";
    }
    if (dir_ == nullptr) {
      GTEST_SKIP() << "ffmpeg is not installed: install Debian's ffmpeg (.ci/run does) to run "
                      "the decode tests";
    }
  }

  static const TempDir &Dir() { return *dir_; }

  static bool HaveEncoder(const std::string &encoder) {
    return RunShell("ffmpeg -hide_banner -encoders | grep -q ' " + encoder + " '").status == 0;
  }

  // The clip, encoded on first use; empty where ffmpeg lacks its encoder.
  static std::string Encode(const Clip &clip) {
    const std::string path = Dir().File(clip.name);
    if (FileExists(path)) {
      return path;
    }
    if (!HaveEncoder(clip.encoder)) {
      return std::string();
    }
    const RunResult run =
        RunShell(Ffmpeg() + " -f lavfi -i testsrc2=size=" + std::to_string(clip.width) + "x" +
                 std::to_string(clip.height) + ":rate=25 -frames:v " + std::to_string(kFrames) +
                 " -pix_fmt " + clip.pixFmt + " -c:v " + clip.encoder + " " + clip.options + " " +
                 ShellQuote(path));
    EXPECT_EQ(run.status, 0) << run.err;
    return path;
  }

  static Layout LayoutOf(const Clip &clip) {
    Layout layout;
    layout.format = clip.format;
    layout.width = clip.width;
    layout.height = clip.height;
    return layout;
  }

  // The oracle: ffmpeg's decode through its pipe, every frame signed by the
  // bitwise CRC.
  static std::vector<uint32_t> PipedCrcs(const Clip &clip, const std::string &path) {
    const std::string raw = path + ".raw";
    const RunResult run = RunShell(Ffmpeg() + " -i file:" + ShellQuote(path) +
                                   " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt " +
                                   clip.pixFmt + " " + ShellQuote(raw));
    EXPECT_EQ(run.status, 0) << run.err;
    return OracleCrcs(ReadFile(raw), LayoutOf(clip));
  }

  static TempDir *dir_;
};

TempDir *CliDecodeTest::dir_ = nullptr;

TEST_F(CliDecodeTest, SignaturesEqualThoseOfFfmpegsPipedDecode) {
  for (const Clip &clip : kClips) {
    SCOPED_TRACE(clip.name);
    const std::string path = Encode(clip);
    if (path.empty()) {
      std::cout << "skipped " << clip.name << ": ffmpeg has no " << clip.encoder << " encoder\n";
      continue;
    }
    const std::vector<uint32_t> expected = PipedCrcs(clip, path);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));
    const std::string recorded = Dir().File(std::string(clip.name) + ".yuvs");
    const RunResult record = RunFramesig({"record", "-q", "-o", recorded, "--decode", path});
    ASSERT_EQ(record.status, kExitPassed) << record.err;
    EXPECT_EQ(ReadFile(recorded), CrcLines(expected));

    const std::string oracle = Dir().File(std::string(clip.name) + ".oracle.yuvs");
    WriteFile(oracle, CrcLines(expected));
    const JsonRun check = RunWithJson(
        Dir(), {"check", "--ref", oracle, "--format", clip.format, "--size",
                std::to_string(clip.width) + "x" + std::to_string(clip.height), "--decode", path});
    EXPECT_EQ(check.run.status, kExitPassed) << check.run.out << check.run.err;
    EXPECT_EQ(check.verdicts, Repeat("match", kFrames));
  }
}

TEST_F(CliDecodeTest, CropIsAWindowOfTheDisplayedPicture) {
  const Clip &clip = kClips[2];
  const std::string path = Encode(clip);
  if (path.empty()) {
    GTEST_SKIP() << "ffmpeg has no " << clip.encoder << " encoder";
  }
  // The library signs a window of a three-plane frame by its own rule,
  // which the oracle's layout model knows: the window of ffmpeg's whole
  // frames is what the check must sign.
  Layout cropped = LayoutOf(clip);
  cropped.crop = "16,8,64,32";
  const std::string raw = Dir().File("whole.raw");
  ASSERT_EQ(RunShell(Ffmpeg() + " -i " + ShellQuote(path) +
                     " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + ShellQuote(raw))
                .status,
            0);
  const std::string ref = Dir().File("cropped.yuvs");
  WriteFile(ref, CrcLines(OracleCrcs(ReadFile(raw), cropped)));
  const RunResult check =
      RunFramesig({"check", "-q", "--ref", ref, "--crop", "16,8,64,32", "--decode", path});
  EXPECT_EQ(check.status, kExitPassed) << check.out << check.err;
}

// Every way a decode can go wrong stops with a clear message and status 2,
// or fails the check: never a crash, never a pass.
TEST_F(CliDecodeTest, BadBitstreamsAndOptionsAreClearErrors) {
  const Clip &clip = kClips[2];  // MPEG-TS: it decodes as far as it is whole
  const std::string path = Encode(clip);
  if (path.empty()) {
    GTEST_SKIP() << "ffmpeg has no " << clip.encoder << " encoder";
  }
  const std::string ref = Dir().File("bad.yuvs");
  WriteFile(ref, CrcLines(PipedCrcs(clip, path)));
  const std::string clipBytes = ReadFile(path);
  const std::string garbage = Dir().File("garbage.mp4");
  WriteFile(garbage, std::string(4096, '\x5a'));
  const std::string truncated = Dir().File("truncated.ts");
  WriteFile(truncated, clipBytes.substr(0, clipBytes.size() / 2));
  std::string flipped = clipBytes;
  for (size_t at = 2000; at < flipped.size(); at += 997) {
    flipped[at] = static_cast<char>(~flipped[at]);
  }
  const std::string corrupt = Dir().File("corrupt.ts");
  WriteFile(corrupt, flipped);
  const std::string yuv444 = Dir().File("yuv444.mkv");
  ASSERT_EQ(RunShell(Ffmpeg() +
                     " -f lavfi -i testsrc2=size=64x48 -frames:v 2 -pix_fmt yuv444p "
                     "-c:v libx264 -preset ultrafast " +
                     ShellQuote(yuv444))
                .status,
            0);
  const std::string jpeg = Dir().File("yuvj420p.avi");
  ASSERT_EQ(RunShell(Ffmpeg() +
                     " -f lavfi -i testsrc2=size=64x48 -frames:v 2 -pix_fmt yuvj420p "
                     "-c:v mjpeg " +
                     ShellQuote(jpeg))
                .status,
            0);
  const std::string misr = Dir().File("stream.misr");
  WriteFile(misr, "");

  const struct {
    const char *what;
    std::vector<std::string> args;
    int status;
    const char *message;  // in standard error; "" for a failed check
  } cases[] = {
      {"missing file", {"--decode", Dir().File("none.mp4")}, kExitError, "cannot open bitstream"},
      {"not a bitstream", {"--decode", garbage}, kExitError, "cannot open bitstream"},
      {"truncated", {"--decode", truncated}, kExitFailed, ""},
      {"corrupt", {"--decode", corrupt}, kExitFailed, ""},
      {"unsigned format", {"--decode", jpeg}, kExitError, "decodes to yuvj420p pictures"},
      {"format of another kind", {"--decode", yuv444}, kExitError, "decodes to yuv444p pictures"},
      {"other format", {"--format", "nv12", "--decode", path}, kExitError, "not nv12 (--format)"},
      {"other size", {"--size", "176x144", "--decode", path}, kExitError, "not 176x144 (--size)"},
      {"crop outside", {"--crop", "300,0,64,64", "--decode", path}, kExitError, "does not fit"},
      {"stride", {"--stride", "512", "--decode", path}, kExitError, "describe raw frames"},
      {"input too", {"--decode", path, path}, kExitError, "takes no INPUT"},
      {"hwaccel alone", {"--hwaccel", "vaapi", path}, kExitError, "--hwaccel decodes with"},
      {"unknown hwaccel",
       {"--hwaccel", "nosuch", "--decode", path},
       kExitError,
       "neither a hwaccel"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunFramesig(Join({"check", "-q", "--ref", ref}, c.args));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  const RunResult onMisr = RunFramesig({"check", "--ref", misr, "--decode", path});
  EXPECT_EQ(onMisr.status, kExitError);
  EXPECT_NE(onMisr.err.find("is a MISR reference"), std::string::npos) << onMisr.err;
}

// No decoding hardware here: a hwaccel whose device cannot be opened, and a
// wrapper decoder without its device, are refused up front.
TEST_F(CliDecodeTest, UnavailableHardwareIsAClearError) {
  struct stat info = {};
  if (stat("/dev/dri", &info) == 0 || stat("/dev/video0", &info) == 0) {
    GTEST_SKIP() << "this machine has video devices: the hardware might really decode";
  }
  const Clip &clip = kClips[0];
  const std::string path = Encode(clip);
  if (path.empty()) {
    GTEST_SKIP() << "ffmpeg has no " << clip.encoder << " encoder";
  }
  const std::string ref = Dir().File("hw.yuvs");
  WriteFile(ref, CrcLines(PipedCrcs(clip, path)));
  for (const char *hwaccel : {"vaapi", "v4l2m2m"}) {
    SCOPED_TRACE(hwaccel);
    const RunResult run =
        RunFramesig({"check", "-q", "--ref", ref, "--hwaccel", hwaccel, "--decode", path});
    EXPECT_EQ(run.status, kExitError) << run.out << run.err;
    EXPECT_NE(run.err.find(hwaccel), std::string::npos) << run.err;
  }
}

TEST_F(CliDecodeTest, SuiteDecodesInProcessWithLibav) {
  const Clip &clip = kClips[0];
  const std::string path = Encode(clip);
  if (path.empty()) {
    GTEST_SKIP() << "ffmpeg has no " << clip.encoder << " encoder";
  }
  const std::vector<uint32_t> crcs = PipedCrcs(clip, path);
  std::vector<uint32_t> wrong = crcs;
  wrong[3] ^= 1;
  WriteFile(Dir().File("suite_good.yuvs"), CrcLines(crcs));
  WriteFile(Dir().File("suite_wrong.yuvs"), CrcLines(wrong));
  const std::string manifest = Dir().File("suite.json");
  WriteFile(manifest, std::string(R"({"suite": "libav", "defaults": {"decoder": "libav"},
    "streams": [
      {"name": "good", "bitstream": ")") +
                          clip.name + R"(", "reference": "suite_good.yuvs"},
      {"name": "wrong", "bitstream": ")" +
                          clip.name + R"(", "reference": "suite_wrong.yuvs",
       "format": "i420", "size": "256x144"}]})");
  const RunResult run = RunFramesig({"suite", manifest});
  EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
  EXPECT_EQ(LinesStartingWith(run.out, "pass    good").size(), 1u) << run.out;
  EXPECT_EQ(LinesStartingWith(run.out, "FAIL    wrong").size() +
                LinesStartingWith(run.out, "fail    wrong").size(),
            1u)
      << run.out;
}

}  // namespace
}  // namespace framesig_test
