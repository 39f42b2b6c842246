/*
 * Builds the suite the tests run against and wraps the shell commands they use to drive framesig
 * and read its reports. The first call to Get makes the clips with ffmpeg, decodes them to raw
 * frames, derives the references from those frames, and last writes a manifest naming them; later
 * calls hand back the same object or the same failure. Stream JSON and expected results are
 * gathered side by side, so a test can compare a report with expected() by position. The text
 * helpers build JSON by hand and split or list output for comparison.
 */
#include "suite_fixture.h"

#include <dirent.h>

#include <algorithm>
#include <sstream>

#include "cli_fixtures.h"
#include "crc_oracle.h"

namespace framesig_test {

namespace {

constexpr int kFrames = 8;
constexpr uint32_t kSide = 64;
// An NV12 frame is a full luma plane plus interleaved chroma at half the width and height: 64 * 64
// * 3 / 2 = 6144 bytes.
constexpr size_t kNv12Frame64 = kSide * kSide * 3 / 2;
// The misr_dump stream in Make spells this size out as "payloadSize": 1024, so the two have to
// change together.
constexpr size_t kMisrBlockBytes = 1024;
constexpr uint32_t kMisrBase = 0x1000;
// Frame i gets base 0x1000 + i * 0x10, so the 8 blocks run from 0x1000 to 0x1070 and no two share
// a base.
constexpr uint32_t kMisrStep = 0x10;

}  // namespace

std::string FakeDecoder() {
  return std::string(FRAMESIG_SUITE_TEST_DIR) + "/suite_fake_decoder.py";
}

std::string JsonWords(const std::vector<std::string> &words) {
  std::string out = "[";
  for (const std::string &word : words) {
    // A size above 1 means a word has been written after the bracket. Even an empty word adds two
    // quotes, so the comma is not lost after it. An empty list gives [].
    out += (out.size() > 1 ? ", " : "") + JsonString(word);
  }
  return out + "]";
}

std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += std::string("\\") + c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The escape takes six characters and the terminating NUL, which fits in 8. The branch
      // admits just 0 to 0x1f, so the cast to unsigned cannot sign-extend into a longer number.
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Listing(const std::string &dir) {
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  // A directory that cannot be opened skips the loop and gives an empty list, the same as one with
  // no visible names.
  for (dirent *e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
    if (e->d_name[0] != '.') {
      names.push_back(e->d_name);
    }
  }
  if (d != nullptr) {
    closedir(d);
  }
  // readdir gives names in no set order; sorting lets two listings of one folder be compared
  // directly.
  std::sort(names.begin(), names.end());
  return names;
}

const SuiteFiles *SuiteFiles::Get(std::string *why) {
  static std::string failure;
  // The static initializer runs once, so a failed Make is remembered as nullptr and not tried
  // again, and its reason is copied to each caller. On success the object is kept for the rest of
  // the program, and failure stays empty because Make writes it just before returning false.
  static const SuiteFiles *files = [] {
    SuiteFiles *made = new SuiteFiles;
    if (!made->Make(&failure)) {
      delete made;
      return static_cast<SuiteFiles *>(nullptr);
    }
    return made;
  }();
  *why = failure;
  return files;
}

std::vector<std::string> SuiteFiles::Names() const {
  std::vector<std::string> names;
  for (const ExpectedStream &stream : expected_) {
    names.push_back(stream.name);
  }
  return names;
}

std::string SuiteFiles::Nv12Reference64(const std::string &raw) {
  const std::string frames = ReadFile(raw);
  VideoCRCFrameInfo info = {kSide, kSide, kSide, kSide, kSide, kSide, 0, 0};
  std::string lines;
  // Stops when less than a whole frame is left, so trailing bytes are ignored. 8 frames make 49152
  // bytes and give 8 lines; a file shorter than 6144 bytes gives an empty string.
  for (size_t at = 0; at + kNv12Frame64 <= frames.size(); at += kNv12Frame64) {
    char line[16];
    // Eight zero-padded digits, a newline and the NUL take 10 of the 16 bytes.
    snprintf(line, sizeof line, "%08X\n",
             OracleFrameCrc(reinterpret_cast<const uint8_t *>(frames.data() + at), info, true));
    lines += line;
  }
  return lines;
}

// source is a lavfi filter graph and is quoted as one word; codec is pasted in unquoted because it
// holds several options. testsrc has no end of its own, so -frames:v is what stops the encode,
// after 8 output frames.
bool SuiteFiles::Encode(const std::string &source, const std::string &codec, const std::string &out,
                        std::string *why) {
  const RunResult run =
      RunShell(Ffmpeg() + " -f lavfi -i " + ShellQuote(source) + " -frames:v " +
               std::to_string(kFrames) + " " + codec + " " + ShellQuote(File(out)));
  if (run.status != 0) {
    *why = "ffmpeg could not make " + out + ": " + run.err;
    return false;
  }
  return true;
}

// With -fps_mode passthrough ffmpeg neither repeats nor drops frames to hold a frame rate, so the
// raw file has one picture for each decoded frame and the reference lines up with the clip.
bool SuiteFiles::Decode(const std::string &clip, const std::string &pixFmt, const std::string &out,
                        std::string *why) {
  const RunResult run = RunShell(Ffmpeg() + " -i " + ShellQuote(File(clip)) +
                                 " -fps_mode passthrough -f rawvideo -pix_fmt " + pixFmt + " " +
                                 ShellQuote(File(out)));
  if (run.status != 0) {
    *why = "ffmpeg could not decode " + clip + ": " + run.err;
    return false;
  }
  return true;
}

// streams is the comma-separated list without its brackets. extra lands directly before "streams",
// so unless it is empty it must end with its own comma.
std::string SuiteFiles::WriteManifest(const std::string &name, const std::string &streams,
                                      const std::string &extra) const {
  const std::string path = File(name);
  WriteFile(path, "{\"suite\": \"made-at-test-time\", " + extra + "\"streams\": [\n" + streams +
                      "\n]}\n");
  return path;
}

// The steps depend on their order: tools are checked first, clips come before their decodes,
// decodes before the references, and the manifest is written last. The first failure ends the work
// with its reason in *why.
bool SuiteFiles::Make(std::string *why) {
  if (!HaveProgram("ffmpeg")) {
    *why = "ffmpeg is not installed: install Debian's ffmpeg (.ci/run does) to run the suite tests";
    return false;
  }
  if (!HaveProgram(kPython) ||
      RunShell(std::string(kPython) + " -c 'import jsonschema'").status != 0) {
    *why = "/usr/bin/python3 with jsonschema is missing: install python3-jsonschema (.ci/run does)";
    return false;
  }
  const std::string pattern = "testsrc=size=64x64:rate=25";
  // The spaces around the name keep libx264rgb from matching. The status of the pipe is grep's, so
  // 0 means the encoder is listed.
  const bool x264 = RunShell("ffmpeg -hide_banner -encoders | grep -q ' libx264 '").status == 0;
  // Without libx264 the clip is MPEG-4 but keeps the name h264.mp4. The stream still passes, since
  // its reference comes from ffmpeg's decode of that same clip.
  const std::string h264 = x264 ? "-c:v libx264 -preset fast -pix_fmt yuv420p" : "-c:v mpeg4";
  // The chain stops at the first command that fails. dropped.avi leaves out source frame 3 and
  // renumbers the timestamps to close the gap; as 8 output frames are still made, it holds frames
  // 0 to 2 and 4 to 8 and differs from clean.avi from the fourth picture on. changed.avi has frame
  // 5 painted red. The backslash before the comma keeps the filter graph parser from ending the
  // filter there.
  if (!Encode(pattern, h264, "h264.mp4", why) ||
      !Encode("testsrc=size=96x64:rate=25", "-c:v mpeg4 -q:v 4", "mpeg4.avi", why) ||
      !Encode("testsrc=size=80x48:rate=25", "-c:v mjpeg -q:v 3", "mjpeg_80x48.avi", why) ||
      !Encode(pattern, "-c:v mjpeg -q:v 3", "clean.avi", why) ||
      // Intra-only, so that every frame but the faulty one decodes as in clean.avi.
      !Encode(pattern + ",select='not(eq(n\\,3))',setpts=N/FRAME_RATE/TB", "-c:v mjpeg -q:v 3",
              "dropped.avi", why) ||
      !Encode(pattern + ",drawbox=enable='eq(n\\,5)':c=red:t=fill", "-c:v mjpeg -q:v 3",
              "changed.avi", why) ||
      !Decode("h264.mp4", "nv12", "h264.nv12", why) ||
      !Decode("mpeg4.avi", "yuv420p", "mpeg4.i420", why) ||
      !Decode("mjpeg_80x48.avi", "nv21", "mjpeg.nv21", why) ||
      !Decode("clean.avi", "nv12", "clean.nv12", why)) {
    return false;
  }
  // References from the CRC model where the layout is NV12 64x64; from
  // `framesig record` of ffmpeg's decode for the other layouts.
  WriteFile(File("h264.yuvs"), Nv12Reference64(File("h264.nv12")));
  // Both faulty clips are also checked against this reference, which is what makes them fail.
  WriteFile(File("clean.yuvs"), Nv12Reference64(File("clean.nv12")));
  // The output name is the raw name plus .yuvs, such as mpeg4.i420.yuvs, and the manifest entries
  // below refer to it in that form.
  for (const auto &[raw, size, format] : std::vector<std::array<std::string, 3>>{
           {"mpeg4.i420", "96x64", "i420"}, {"mjpeg.nv21", "80x48", "nv21"}}) {
    const RunResult run = RunFramesig({"record", "--quiet", "-o", File(raw + ".yuvs"), "--size",
                                       size, "--format", format, File(raw)});
    if (run.status != 0) {
      *why = "framesig record " + raw + ": " + run.err;
      return false;
    }
  }
  // MISR metadata dumps of 1024-byte blocks, as a decoder harness writes
  // them, and their reference.
  std::string blocks;
  for (uint32_t i = 0; i < kFrames; ++i) {
    MisrFrame misr;
    misr.base = kMisrBase + i * kMisrStep;
    blocks += MisrBlock(misr, kMisrBlockBytes);
  }
  WriteFile(File("misr.bin"), blocks);
  const RunResult misrRecord =
      RunFramesig({"record", "--quiet", "-o", File("misr.misr"), "--payload-size",
                   std::to_string(kMisrBlockBytes), File("misr.bin")});
  if (misrRecord.status != 0) {
    *why = "framesig record misr.bin: " + misrRecord.err;
    return false;
  }
  const std::string frame = std::to_string(kNv12Frame64);
  const std::string fake = FakeDecoder();
  std::string streams;
  // Appends to the manifest text and to expected_ together, which keeps the two in the same order.
  // Adding a stream any other way would break comparisons by position.
  auto add = [&](const std::string &json, ExpectedStream expected) {
    streams += (streams.empty() ? "  " : ",\n  ") + json;
    expected_.push_back(expected);
  };
  // No size or decoder is given, so both come from the manifest's defaults: 64x64 and ffmpeg.
  add(R"({"name": "h264_nv12_64x64", "bitstream": "h264.mp4", "reference": "h264.yuvs"})",
      {"h264_nv12_64x64", "pass", ""});
  add(R"({"name": "mpeg4_i420_96x64", "bitstream": "mpeg4.avi", "reference": "mpeg4.i420.yuvs",
      "size": "96x64", "format": "i420"})",
      {"mpeg4_i420_96x64", "pass", ""});
  add(R"({"name": "mjpeg_nv21_80x48", "bitstream": "mjpeg_80x48.avi",
      "reference": "mjpeg.nv21.yuvs", "size": "80x48", "format": "nv21", "timeout": 120})",
      {"mjpeg_nv21_80x48", "pass", ""});
  // Without GStreamer the stream is left out of the manifest and of expected_ alike, so the rest
  // of the suite still runs.
  if (HaveProgram("gst-launch-1.0")) {
    // GStreamer's decode differs from ffmpeg's in the last bits; its
    // reference is the model's signatures of gst-launch's own decode.
    const RunResult gst =
        RunShell("gst-launch-1.0 -q filesrc location=" + ShellQuote(File("clean.avi")) +
                 " ! decodebin ! videoconvert ! video/x-raw,format=NV12 ! "
                 "filesink location=" +
                 ShellQuote(File("gst.nv12")));
    if (gst.status != 0) {
      *why = "gst-launch-1.0 could not decode clean.avi: " + gst.err;
      return false;
    }
    WriteFile(File("gst.yuvs"), Nv12Reference64(File("gst.nv12")));
    add(R"({"name": "gstreamer_mjpeg_nv12", "bitstream": "clean.avi", "reference": "gst.yuvs",
        "decoder": "gstreamer"})",
        {"gstreamer_mjpeg_nv12", "pass", ""});
  }
  add(R"({"name": "raw_nv12", "input": "clean.nv12", "reference": "clean.yuvs"})",
      {"raw_nv12", "pass", ""});
  add(R"({"name": "misr_dump", "input": "misr.bin", "reference": "misr.misr",
      "payloadSize": 1024})",
      {"misr_dump", "pass", ""});
  // The check stops after its 8 frames; the decoder, with the clip 21 times
  // over to write, fails on the closed pipe: that is no failure.
  add(R"({"name": "first_frames_only", "bitstream": "h264.mp4", "reference": "h264.yuvs",
      "decoder": "looped", "frames": 8})",
      {"first_frames_only", "pass", ""});
  add(R"({"name": "fault_dropped_frame", "bitstream": "dropped.avi", "reference": "clean.yuvs"})",
      {"fault_dropped_frame", "fail", "FAIL"});
  add(R"({"name": "fault_changed_frame", "bitstream": "changed.avi", "reference": "clean.yuvs"})",
      {"fault_changed_frame", "fail", "FAIL"});
  add(R"({"name": "decoder_fails", "bitstream": "clean.nv12", "reference": "clean.yuvs",
      "decoder": "fails"})",
      {"decoder_fails", "error", "decoder failed (exit 3)"});
  // The 1 second timeout is the stream's own and overrides nothing else in the suite.
  add(R"({"name": "decoder_hangs", "bitstream": "clean.nv12", "reference": "clean.yuvs",
      "decoder": "hangs", "timeout": 1})",
      {"decoder_hangs", "timeout", "timed out after 1 s"});
  // The decoder exits with 0 here, so the error has to come from the length of its output and not
  // from its status.
  add(R"({"name": "partial_frame", "bitstream": "clean.nv12", "reference": "clean.yuvs",
      "decoder": "partial"})",
      {"partial_frame", "error",
       "decoder failed (exit 0): standard input ends in a partial frame"});
  // Nothing creates missing.yuvs. The prefix ends at the colon because what follows depends on the
  // temporary folder.
  add(R"({"name": "missing_reference", "bitstream": "h264.mp4", "reference": "missing.yuvs"})",
      {"missing_reference", "error", "reference missing: "});
  const std::string decoders =
      "\"defaults\": {\"size\": \"64x64\", \"decoder\": \"ffmpeg\"},\n"
      "\"decoders\": {\n"
      "  \"looped\": {\"command\": " +
      JsonWords({"ffmpeg", "-loglevel", "error", "-nostdin", "-stream_loop", "20", "-i", "{input}",
                 "-f", "rawvideo", "-pix_fmt", "{pix_fmt}", "-"}) +
      "},\n"
      "  \"fails\": {\"command\": " +
      JsonWords({kPython, fake, "fail", "{input}", std::to_string(2 * kNv12Frame64)}) +
      "},\n"
      "  \"hangs\": {\"command\": " +
      JsonWords({kPython, fake, "hang", "{input}", frame, HangPidFile()}) +
      "},\n"
      "  \"partial\": {\"command\": " +
      JsonWords({kPython, fake, "partial", "{input}", std::to_string(kNv12Frame64 * 3 / 2)}) +
      "}},\n";
  manifest_ = WriteManifest("suite.json", streams, decoders);
  return true;
}

// Clears the sharding variables first, so that a test job which is itself sharded does not make
// framesig run just part of the suite. The settings in env follow the -u options, so a test can
// set one of those variables again. When cd fails, && keeps framesig from running in the wrong
// folder.
RunResult RunSuiteCommand(const std::vector<std::string> &arguments,
                          const std::vector<std::string> &env, const std::string &dir) {
  std::string command =
      (dir.empty() ? std::string() : "cd " + ShellQuote(dir) + " && ") +
      "env -u CI_NODE_INDEX -u CI_NODE_TOTAL -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS "
      "-u JOB_COMPLETION_INDEX";
  for (const std::string &setting : env) {
    command += " " + ShellQuote(setting);
  }
  command += " " + Framesig();
  for (const std::string &argument : arguments) {
    command += " " + ShellQuote(argument);
  }
  return RunShell(command);
}

RunResult ReadReport(const std::vector<std::string> &arguments) {
  std::string command = std::string(kPython) + " " +
                        ShellQuote(std::string(FRAMESIG_SUITE_TEST_DIR) + "/suite_reports.py");
  for (const std::string &argument : arguments) {
    command += " " + ShellQuote(argument);
  }
  return RunShell(command);
}

}  // namespace framesig_test
