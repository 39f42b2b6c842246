/*
 * Builds raw frames and metadata blocks, runs the command on them and reads its report back. A
 * Layout drives the raw-frame side: FrameBytes gives the size by which buffers are filled, cut and
 * walked, Args describes the layout to the command, and Info describes the same layout to the
 * oracle, so the three must agree. RunWithJson turns a run into verdicts a test can compare. The
 * clip fixture shares one encoded file between its tests through static members that the suite's
 * setup fills before a test starts.
 */
#include "cli_fixtures.h"

#include <stdio.h>
#include <string.h>

#include "crc_oracle.h"

namespace framesig_test {

namespace {

// A small linear congruential generator: the same bytes on every machine.
class Bytes {
 public:
  explicit Bytes(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint8_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so the top byte is taken.
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

}  // namespace

// For the default nv12 layout of 64x48 this is 64 * 48 + 64 * 24 = 4608 bytes.
size_t Layout::FrameBytes() const {
  const size_t s = Stride();
  const size_t p = PlaneHeight();
  const size_t chromaRows = (p + 1) / 2;
  if (SemiPlanar()) {
    return s * p + ((s + 1) & ~size_t{1}) * chromaRows;
  }
  const size_t sample = SampleBytes();
  // Rounds up in samples, not bytes, so that a 2-byte sample is never split: a 10-byte row of five
  // samples gives 13 / 4 * 2 = 6 bytes, three chroma samples.
  const size_t chromaStride = (s + 2 * sample - 1) / (2 * sample) * sample;
  return s * p + 2 * chromaStride * chromaRows;
}

VideoCRCFrameInfo Layout::Info() const {
  VideoCRCFrameInfo info = {};
  info.width = width;
  info.height = height;
  info.stride = Stride();
  info.planeHeight = PlaneHeight();
  // Without a crop the region is the whole picture; a crop string overwrites these defaults.
  info.cropWidth = width;
  info.cropHeight = height;
  if (!crop.empty()) {
    sscanf(crop.c_str(), "%u,%u,%u,%u", &info.cropX, &info.cropY, &info.cropWidth,
           &info.cropHeight);
  }
  // The scaling must follow the parsing, as the crop is written in pixels. For p010, width 64 with
  // crop "2,4,16,8" becomes width 128, cropX 4 and cropWidth 32. Rows are not scaled, and Stride()
  // is in bytes already.
  info.width *= SampleBytes();
  info.cropX *= SampleBytes();
  info.cropWidth *= SampleBytes();
  return info;
}

// Width and crop go out in pixels here, unlike in Info. A stride or plane height of 0 is left out,
// so the command has to apply its own default.
std::vector<std::string> Layout::Args() const {
  std::vector<std::string> args = {"--size", std::to_string(width) + "x" + std::to_string(height),
                                   "--format", format};
  if (stride != 0) {
    args.insert(args.end(), {"--stride", std::to_string(stride)});
  }
  if (planeHeight != 0) {
    args.insert(args.end(), {"--plane-height", std::to_string(planeHeight)});
  }
  if (!crop.empty()) {
    args.insert(args.end(), {"--crop", crop});
  }
  return args;
}

// One generator runs through the whole buffer, so later frames carry on the sequence instead of
// repeating the first. The same layout, count and seed give the same bytes.
std::string RandomFrames(const Layout &layout, int count, uint32_t seed) {
  Bytes bytes(seed);
  std::string frames(layout.FrameBytes() * static_cast<size_t>(count), '\0');
  for (char &c : frames) {
    c = static_cast<char>(bytes.Next());
  }
  return frames;
}

std::string FrameAt(const std::string &frames, const Layout &layout, int i) {
  return frames.substr(layout.FrameBytes() * static_cast<size_t>(i), layout.FrameBytes());
}

// An index may repeat or be missing, which makes duplicated and dropped frames: {0, 0, 2} repeats
// frame 0 and loses frame 1.
std::string Reordered(const std::string &frames, const Layout &layout,
                      const std::vector<int> &order) {
  std::string out;
  for (int i : order) {
    out += FrameAt(frames, layout, i);
  }
  return out;
}

std::vector<uint32_t> OracleCrcs(const std::string &frames, const Layout &layout) {
  std::vector<uint32_t> crcs;
  const VideoCRCFrameInfo info = layout.Info();
  // Stops before an incomplete last frame, which gets no CRC.
  for (size_t at = 0; at + layout.FrameBytes() <= frames.size(); at += layout.FrameBytes()) {
    crcs.push_back(OracleFrameCrc(reinterpret_cast<const uint8_t *>(frames.data() + at), info,
                                  layout.SemiPlanar()));
  }
  return crcs;
}

std::string Hex8(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string CrcLines(const std::vector<uint32_t> &crcs) {
  std::string lines;
  for (uint32_t crc : crcs) {
    lines += Hex8(crc) + "\n";
  }
  return lines;
}

std::string MisrBlock(const MisrFrame &frame, size_t size) {
  VideoMISRPayload payload;
  // Clears padding too, since the payload is copied out below as raw bytes.
  memset(&payload, 0, sizeof payload);
  payload.pixelFormat = VIDEO_MISR_PIXEL_FORMAT_NV12;
  VideoMISRRecord &record = payload.record;
  record.width = 176;
  record.height = 144;
  record.cropWidth = 176;
  record.cropHeight = 144;
  record.bitDepthY = VIDEO_MISR_BITDEPTH_8;
  record.bitDepthC = VIDEO_MISR_BITDEPTH_8;
  record.fields[0].bufferCount = frame.buffers;
  payload.version = frame.version;
  payload.entries[0].tag = VIDEO_MISR_TAG_DPB;
  payload.entries[1].tag = VIDEO_MISR_TAG_OPB;
  payload.entries[2].tag = 0;  // ends the list
  // Even indices hold luma and odd ones chroma. Buffer 1 with base 0x1000 gets 0x1001 and 0x1101
  // in the DPB, 0x1201 and 0x1301 in the OPB. Signatures stop at four buffers, while bufferCount
  // above keeps the number asked for.
  for (uint32_t j = 0; j < frame.buffers && j < 4; ++j) {
    payload.entries[0].pairs[2 * j] = frame.base + j;
    payload.entries[0].pairs[2 * j + 1] = frame.base + 0x100 + j;
    payload.entries[1].pairs[2 * j] = frame.base + 0x200 + j;
    payload.entries[1].pairs[2 * j + 1] = frame.base + 0x300 + j;
  }
  // The overrides come after the loop, which would otherwise write over them.
  if (frame.zeroDpbLuma) {
    payload.entries[0].pairs[0] = 0;
  }
  if (frame.onesOpbChroma) {
    payload.entries[1].pairs[1] = 0xFFFFFFFFu;
  }
  std::string block(reinterpret_cast<const char *>(&payload), sizeof payload);
  // Bytes the decoder adds after the payload; never read.
  block.resize(size, '\x5A');
  return block;
}

JsonRun RunWithJson(const TempDir &dir, std::vector<std::string> arguments,
                    const std::string &stdinFile) {
  const std::string report = dir.File("report.json");
  // A report left by an earlier run in the same directory would otherwise be read as this run's
  // when the command writes none.
  remove(report.c_str());
  // Goes in after the first argument, so the list must not be empty.
  arguments.insert(arguments.begin() + 1, {"--json", report});
  JsonRun result;
  if (stdinFile.empty()) {
    result.run = RunFramesig(arguments);
  } else {
    std::string command = Framesig();
    for (const std::string &argument : arguments) {
      command += " " + ShellQuote(argument);
    }
    // The status of a pipeline is that of its last command, here framesig and not cat.
    result.run = RunShell("cat " + ShellQuote(stdinFile) + " | " + command);
  }
  if (!ParseJson(ReadFile(report), &result.json, &result.jsonError)) {
    return result;
  }
  for (const JsonValue &frame : result.json["frames"].items) {
    result.verdicts.push_back(frame["verdict"].string);
  }
  return result;
}

long SummaryCount(const std::string &out, const std::string &name) {
  // The space after the name keeps "match" from finding a row of a longer name that begins with
  // it.
  for (const std::string &line : LinesStartingWith(out, "  " + name + " ")) {
    const size_t digits = line.find_first_not_of(' ', name.size() + 2);
    if (digits != std::string::npos &&
        line.find_first_not_of("0123456789", digits) == std::string::npos) {
      return std::stol(line.substr(digits));
    }
  }
  return -1;
}

std::string Ffmpeg() {
  return "ffmpeg -nostdin -v error -y";
}

RunResult EncodeTestClip(const std::string &path, int frames) {
  // The spaces in the pattern keep libx264rgb from counting as libx264.
  const bool x264 = RunShell("ffmpeg -hide_banner -encoders | grep -q ' libx264 '").status == 0;
  const std::string codec =
      x264 ? "-c:v libx264 -preset fast -pix_fmt yuv420p" : "-c:v mpeg4 -q:v 4";
  return RunShell(Ffmpeg() + " -f lavfi -i testsrc=size=176x144:rate=25 -frames:v " +
                  std::to_string(frames) + " " + codec + " " + ShellQuote(path));
}

TempDir *EncodedClipTest::dir_ = nullptr;
RunResult EncodedClipTest::encoded_;

void EncodedClipTest::SetUpTestSuite() {
  if (!HaveProgram("ffmpeg")) {
    // Leaves dir_ null, which SetUp takes as the sign to skip.
    return;
  }
  // Must come before the encoding, because Clip() dereferences dir_.
  dir_ = new TempDir;
  encoded_ = EncodeTestClip(Clip(), kEncodedClipFrames);
}

void EncodedClipTest::TearDownTestSuite() {
  delete dir_;
  dir_ = nullptr;
}

void EncodedClipTest::SetUp() {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  // Checked before the status: with no encoding run, encoded_ still has its initial -1 and the
  // test would fail instead of skip.
  if (dir_ == nullptr) {
    GTEST_SKIP() << "ffmpeg is not installed: install Debian's ffmpeg (.ci/run does) to run "
                    "the tests with real decodes";
  }
  ASSERT_EQ(encoded_.status, 0) << encoded_.err;
}

std::vector<std::string> Repeat(const std::string &text, size_t n) {
  return std::vector<std::string>(n, text);
}

// Taking a by value leaves the caller's list alone and lets the same list be passed twice, as b
// then never refers to the vector being grown.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace framesig_test
