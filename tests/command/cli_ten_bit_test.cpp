// framesig record and check of the 10-bit formats, p010 and i420p10: real
// 10-bit decodes by ffmpeg, padded buffers, and which bytes the signature
// covers. The library signs bytes, so a 10-bit frame must be signed exactly
// as an 8-bit frame of twice the width; the test's own layout model and the
// bitwise CRC model say what that gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "crc_oracle.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 12;
constexpr uint32_t kSampleMax = 1023;
// p010 keeps the 10-bit value in the high bits of its 16-bit sample.
constexpr int kP010Shift = 6;

Layout TenBit(const char *format, uint32_t width = 176, uint32_t height = 144) {
  Layout layout;
  layout.format = format;
  layout.width = width;
  layout.height = height;
  return layout;
}

uint32_t Sample(const std::string &frame, size_t offset) {
  return static_cast<uint8_t>(frame[offset]) | static_cast<uint8_t>(frame[offset + 1]) << 8;
}

// Frames of 10-bit values as the format stores them (every byte of the
// buffer, padding included, is a sample's).
std::string TenBitFrames(const Layout &layout, int count, uint32_t seed) {
  std::string frames = RandomFrames(layout, count, seed);
  for (size_t at = 0; at + 1 < frames.size(); at += 2) {
    uint32_t value = Sample(frames, at) % (kSampleMax + 1);
    value <<= layout.format == "p010" ? kP010Shift : 0;
    frames[at] = static_cast<char>(value & 0xFF);
    frames[at + 1] = static_cast<char>(value >> 8);
  }
  return frames;
}

std::string Record(const TempDir &dir, const Layout &layout, const std::string &input,
                   const std::string &name) {
  const std::string ref = dir.File(name);
  const RunResult run = RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {input}));
  EXPECT_EQ(run.status, kExitPassed) << run.err;
  return ref;
}

JsonRun Check(const TempDir &dir, const Layout &layout, const std::string &ref,
              const std::string &input) {
  return RunWithJson(dir, Join(Join({"check", "--ref", ref}, layout.Args()), {input}));
}

// A decoder's P010 buffer with padded rows and a padded luma plane holds the
// same picture as ffmpeg's packed frames, and is signed the same.
TEST(CliTenBitTest, PaddedP010SignsAsPacked) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const Layout packed = TenBit("p010", 62, 45);
  Layout padded = packed;
  padded.stride = 192;  // 128 bytes of samples, then padding
  padded.planeHeight = 52;
  const std::string frames = TenBitFrames(packed, 3, 7);
  // Padding of other values, so that a signature reading it would differ.
  std::string buffer = TenBitFrames(padded, 3, 8);
  const size_t row = packed.Stride();
  const size_t chromaRows = (packed.height + 1) / 2;
  for (int f = 0; f < 3; ++f) {
    const char *source = frames.data() + f * packed.FrameBytes();
    char *target = &buffer[f * padded.FrameBytes()];
    for (size_t r = 0; r < packed.height; ++r) {
      std::copy_n(source + r * row, row, target + r * padded.stride);
    }
    const char *sourceChroma = source + row * packed.height;
    char *targetChroma = target + padded.stride * padded.planeHeight;
    for (size_t r = 0; r < chromaRows; ++r) {
      std::copy_n(sourceChroma + r * row, row, targetChroma + r * padded.stride);
    }
  }
  WriteFile(dir.File("packed.yuv"), frames);
  WriteFile(dir.File("padded.yuv"), buffer);

  const std::string packedRef = Record(dir, packed, dir.File("packed.yuv"), "packed.yuvs");
  const std::string paddedRef = Record(dir, padded, dir.File("padded.yuv"), "padded.yuvs");
  EXPECT_EQ(ReadFile(packedRef), CrcLines(OracleCrcs(frames, packed)));
  EXPECT_EQ(ReadFile(paddedRef), ReadFile(packedRef));
  const JsonRun check = Check(dir, padded, packedRef, dir.File("padded.yuv"));
  EXPECT_EQ(check.run.status, kExitPassed) << check.run.err;
  EXPECT_EQ(check.verdicts, Repeat("match", 3));
}

// The signature samples every 7th row and every 7th byte of a row, so of a
// 10-bit sample sometimes the low byte, sometimes the high one. One 10-bit
// value is changed in its lowest bit (low byte) or its highest (high byte).
TEST(CliTenBitTest, ChangesAreSeenInSampledBytesOnly) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  enum Plane { kLuma, kChroma };
  const struct {
    const char *format;
    Plane plane;
    size_t row;
    size_t byteColumn;  // even: a sample's low byte, odd: its high byte
    bool seen;
  } kCases[] = {
      {"p010", kLuma, 7, 14, true},       // sample 7, low byte
      {"p010", kLuma, 7, 7, true},        // sample 3, high byte
      {"p010", kLuma, 7, 1, false},       // sample 0, high byte
      {"p010", kLuma, 8, 14, false},      // a row between sampled rows
      {"p010", kChroma, 7, 14, true},     // the fourth V sample, low byte
      {"p010", kChroma, 7, 15, true},     // its high byte
      {"p010", kChroma, 7, 2, false},     // the first V sample, low byte
      {"i420p10", kLuma, 14, 28, true},   // sample 14, low byte
      {"i420p10", kLuma, 14, 21, true},   // sample 10, high byte
      {"i420p10", kLuma, 14, 20, false},  // sample 10, low byte
      {"i420p10", kLuma, 13, 28, false},  // a row between sampled rows
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.format) + (c.plane == kLuma ? " luma" : " chroma") + " row " +
                 std::to_string(c.row) + " byte " + std::to_string(c.byteColumn));
    TempDir dir;
    const Layout layout = TenBit(c.format, 64, 48);
    const std::string frame = TenBitFrames(layout, 1, 3);
    const size_t plane = c.plane == kLuma ? 0 : size_t{layout.Stride()} * layout.PlaneHeight();
    const size_t offset = plane + c.row * layout.Stride() + c.byteColumn;

    // The independent model of the sampling agrees with the case.
    std::vector<size_t> sampled;
    for (const std::vector<size_t> &pass : SampledOffsets(layout.Info(), layout.SemiPlanar())) {
      sampled.insert(sampled.end(), pass.begin(), pass.end());
    }
    ASSERT_EQ(std::count(sampled.begin(), sampled.end(), offset) > 0, c.seen);

    // The lowest value bit lies in the low byte, the highest in the high one.
    const bool highByte = c.byteColumn % 2 == 1;
    const int valueBit = highByte ? 9 : 0;
    const int storedBit = valueBit + (layout.format == "p010" ? kP010Shift : 0);
    std::string changed = frame;
    changed[offset] = static_cast<char>(changed[offset] ^ (1 << (storedBit % 8)));

    WriteFile(dir.File("frame.yuv"), frame);
    WriteFile(dir.File("changed.yuv"), changed);
    const std::string ref = Record(dir, layout, dir.File("frame.yuv"), "frame.yuvs");
    const JsonRun check = Check(dir, layout, ref, dir.File("changed.yuv"));
    EXPECT_EQ(check.verdicts, std::vector<std::string>{c.seen ? "mismatch" : "match"})
        << check.run.err;
    EXPECT_EQ(check.run.status, c.seen ? kExitFailed : kExitPassed);
  }
}

// A 10-bit clip encoded by ffmpeg (HEVC Main 10 with libx265, else VP9
// profile 2 with libvpx) and decoded by ffmpeg to p010le and yuv420p10le.
class CliTenBitEndToEndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveProgram("ffmpeg")) {
      return;
    }
    dir_ = new TempDir;
    std::string codec;
    if (HaveEncoder("libx265")) {
      codec = "-c:v libx265 -preset ultrafast -x265-params log-level=error";
    } else if (HaveEncoder("libvpx-vp9")) {
      codec = "-c:v libvpx-vp9 -profile:v 2 -deadline realtime";
    } else {
      return;
    }
    encoded_ = RunShell(Ffmpeg() + " -f lavfi -i testsrc=size=176x144:rate=25 -frames:v " +
                        std::to_string(kFrames) + " " + codec + " -pix_fmt yuv420p10le " +
                        ShellQuote(Clip()));
    haveEncoder_ = true;
  }

  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    FRAMESIG_REQUIRE_REPORT_PARSERS();
    if (dir_ == nullptr) {
      GTEST_SKIP() << "ffmpeg is not installed: install Debian's ffmpeg (.ci/run does) to run "
                      "the 10-bit end-to-end test";
    }
    if (!haveEncoder_) {
      GTEST_SKIP() << "ffmpeg has neither libx265 nor libvpx-vp9 for a 10-bit clip";
    }
    ASSERT_EQ(encoded_.status, 0) << encoded_.err;
  }

  static bool HaveEncoder(const char *name) {
    return RunShell("ffmpeg -hide_banner -encoders | grep -q ' " + std::string(name) + " '")
               .status == 0;
  }
  static std::string Clip() { return dir_->File("clip10.mkv"); }

  static std::string DecodeCommand(const char *pixFmt, const std::string &filter,
                                   const std::string &out) {
    std::string command = Ffmpeg() + " -i " + ShellQuote(Clip());
    if (!filter.empty()) {
      command += " -vf " + filter;
    }
    return command + " -f rawvideo -pix_fmt " + pixFmt + " " + out;
  }

  static std::string Decode(const char *pixFmt, const std::string &filter = std::string()) {
    const std::string out = dir_->File(std::string(pixFmt) + filter + ".yuv");
    const RunResult run = RunShell(DecodeCommand(pixFmt, filter, ShellQuote(out)));
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }

  static TempDir *dir_;
  static bool haveEncoder_;
  static RunResult encoded_;
};

TempDir *CliTenBitEndToEndTest::dir_ = nullptr;
bool CliTenBitEndToEndTest::haveEncoder_ = false;
RunResult CliTenBitEndToEndTest::encoded_;

// The two decodes hold the same 10-bit luma values, each where its format
// puts them: what the layout model below assumes.
TEST_F(CliTenBitEndToEndTest, DecodesHoldTheSameValuesInTheirOwnLayout) {
  const Layout p010 = TenBit("p010");
  const Layout planar = TenBit("i420p10");
  const std::string a = ReadFile(Decode("p010le"));
  const std::string b = ReadFile(Decode("yuv420p10le"));
  ASSERT_EQ(a.size(), p010.FrameBytes() * kFrames);
  ASSERT_EQ(b.size(), planar.FrameBytes() * kFrames);
  size_t differing = 0;
  for (int f = 0; f < kFrames; ++f) {
    const size_t pa = f * p010.FrameBytes();
    const size_t pb = f * planar.FrameBytes();
    for (size_t at = 0; at < size_t{p010.Stride()} * p010.height; at += 2) {
      ASSERT_EQ(Sample(a, pa + at) & ((1u << kP010Shift) - 1), 0u) << "frame " << f;
      ASSERT_LE(Sample(b, pb + at), kSampleMax) << "frame " << f;
      differing += (Sample(a, pa + at) >> kP010Shift) != Sample(b, pb + at);
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(CliTenBitEndToEndTest, DecodesRecordAndCheckBack) {
  const struct {
    const char *format;
    const char *pixFmt;
    uint32_t width;
    std::string filter;
  } kCases[] = {
      {"p010", "p010le", 176, ""},
      {"i420p10", "yuv420p10le", 176, ""},
      // Odd width: chroma rows of (width + 1) / 2 samples.
      {"i420p10", "yuv420p10le", 175, "scale=175:144"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width));
    const Layout layout = TenBit(c.format, c.width);
    const std::string decoded = Decode(c.pixFmt, c.filter);
    const std::string frames = ReadFile(decoded);
    ASSERT_EQ(frames.size(), layout.FrameBytes() * kFrames);
    const std::string ref =
        Record(*dir_, layout, decoded, std::string(c.format) + c.filter + ".yuvs");
    EXPECT_EQ(ReadFile(ref), CrcLines(OracleCrcs(frames, layout)));

    const JsonRun file = Check(*dir_, layout, ref, decoded);
    EXPECT_EQ(file.run.status, kExitPassed) << file.run.err;
    EXPECT_EQ(file.verdicts, Repeat("match", kFrames));

    // Decoding again, straight into framesig.
    std::string check = Framesig() + " check --quiet --ref " + ShellQuote(ref);
    for (const std::string &arg : layout.Args()) {
      check += " " + ShellQuote(arg);
    }
    const RunResult piped = RunShell(DecodeCommand(c.pixFmt, c.filter, "-") + " | " + check + " -");
    EXPECT_EQ(piped.status, kExitPassed) << piped.out << piped.err;
  }
}

// The same pictures in the other 10-bit layout are other bytes: a reference
// checks only the format it was recorded from.
TEST_F(CliTenBitEndToEndTest, AReferenceChecksItsOwnFormatOnly) {
  const Layout p010 = TenBit("p010");
  const Layout planar = TenBit("i420p10");
  const std::string ref = Record(*dir_, p010, Decode("p010le"), "own.yuvs");
  // The sidecar the recording left names the format: the check is refused.
  const JsonRun refused = Check(*dir_, planar, ref, Decode("yuv420p10le"));
  EXPECT_EQ(refused.run.status, kExitError);
  EXPECT_NE(refused.run.err.find("--format i420p10 contradicts " + ref +
                                 ".json: the reference was recorded from p010 frames"),
            std::string::npos)
      << refused.run.err;
  // Without it, no frame matches.
  ASSERT_EQ(unlink((ref + ".json").c_str()), 0);
  const JsonRun other = Check(*dir_, planar, ref, Decode("yuv420p10le"));
  EXPECT_EQ(other.run.status, kExitFailed);
  EXPECT_EQ(std::count(other.verdicts.begin(), other.verdicts.end(), "match"), 0);
}

}  // namespace
}  // namespace framesig_test
