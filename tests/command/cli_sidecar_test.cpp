// The sidecar a recording leaves beside its reference (REF.json): what it
// holds, read back with Python's json parser; how a check takes the layout
// from it and refuses options that contradict it; and a sidecar that cannot
// be read, which is an error rather than a guess.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "report_reader.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

JsonValue ReadSidecar(const std::string &path) {
  JsonValue json;
  std::string error;
  EXPECT_TRUE(ParseJson(ReadFile(path), &json, &error)) << error << "\n" << ReadFile(path);
  return json;
}

// A recording of the sample clip: the reference is the committed one, byte
// for byte, and the sidecar beside it tells how it was made.
TEST(CliSidecarTest, RecordWritesTheSidecarBesideAnUnchangedReference) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const std::string ref = dir.File("clip.yuvs");
  const RunResult record =
      RunFramesig({"record", "--quiet", "-o", ref, "--size", "176x144", "--decoder",
                   "ffmpeg -i clip.mp4 -f rawvideo -", SamplesDir() + "clip_nv12.yuv"});
  ASSERT_EQ(record.status, kExitPassed) << record.err;
  EXPECT_EQ(ReadFile(ref), ReadFile(SamplesDir() + "clip_nv12.yuvs"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"clip.yuvs", "clip.yuvs.json"}));

  const JsonValue sidecar = ReadSidecar(ref + ".json");
  EXPECT_EQ(sidecar["framesig"]["sidecar"].number, 1);
  EXPECT_EQ("framesig " + sidecar["framesig"]["version"].string + "\n",
            RunFramesig({"--version"}).out);
  EXPECT_EQ(sidecar["kind"].string, "crc");
  EXPECT_EQ(sidecar["format"].string, "nv12");
  EXPECT_EQ(sidecar["size"]["width"].number, 176);
  EXPECT_EQ(sidecar["size"]["height"].number, 144);
  EXPECT_EQ(sidecar["stride"].number, 176);
  EXPECT_EQ(sidecar["plane_height"].number, 144);
  EXPECT_EQ(sidecar["crop"]["x"].number, 0);
  EXPECT_EQ(sidecar["crop"]["y"].number, 0);
  EXPECT_EQ(sidecar["crop"]["width"].number, 176);
  EXPECT_EQ(sidecar["crop"]["height"].number, 144);
  EXPECT_EQ(sidecar["frames"].number, 24);
  EXPECT_EQ(sidecar["decoder"].string, "ffmpeg -i clip.mp4 -f rawvideo -");
  // The date, UTC, to the second: read back with the C library's parser.
  struct tm recorded = {};
  const char *end = strptime(sidecar["recorded"].string.c_str(), "%Y-%m-%dT%H:%M:%SZ", &recorded);
  ASSERT_NE(end, nullptr) << sidecar["recorded"].string;
  EXPECT_EQ(*end, '\0');
  EXPECT_LE(timegm(&recorded), time(nullptr));

  // MISR: the block size in place of a layout; no decoder where none was given.
  const std::string misr = dir.File("clip.misr");
  ASSERT_EQ(RunFramesig({"record", "--quiet", "-o", misr, SamplesDir() + "clip.payloads"}).status,
            kExitPassed);
  EXPECT_EQ(ReadFile(misr), ReadFile(SamplesDir() + "clip.misr"));
  const JsonValue misrSidecar = ReadSidecar(misr + ".json");
  EXPECT_EQ(misrSidecar["kind"].string, "misr");
  EXPECT_EQ(misrSidecar["payload_size"].number, 800);
  EXPECT_FALSE(misrSidecar.Has("size"));
  EXPECT_FALSE(misrSidecar.Has("decoder"));
}

// A check takes the layout it is not given from the sidecar; an option that
// contradicts what was signed is refused with both values named. The
// stride and the plane height are the input's own: a padded decode checks
// against a packed recording.
TEST(CliSidecarTest, CheckTakesTheLayoutAndRefusesAContradiction) {
  TempDir dir;
  const Layout layout;  // 64x48 NV12
  const std::string frames = RandomFrames(layout, 3, 41);
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-q", "-o", ref}, layout.Args()), {dir.File("in.yuv")}))
          .status,
      kExitPassed);
  // The same pictures in rows of 80 bytes and planes of 50 rows.
  Layout padded = layout;
  padded.stride = 80;
  padded.planeHeight = 50;
  std::string paddedFrames;
  for (int i = 0; i < 3; ++i) {
    const std::string frame = FrameAt(frames, layout, i);
    std::string out(padded.FrameBytes(), '\x55');
    for (uint32_t row = 0; row < 48; ++row) {
      out.replace(row * 80, 64, frame, row * 64, 64);
    }
    for (uint32_t row = 0; row < 24; ++row) {
      out.replace(80 * 50 + row * 80, 64, frame, 64 * 48 + row * 64, 64);
    }
    paddedFrames += out;
  }
  WriteFile(dir.File("padded.yuv"), paddedFrames);

  const struct {
    std::vector<std::string> options;
    std::string input;
    int status;
    std::string message;
  } kCases[] = {
      {{}, "in.yuv", kExitPassed, ""},
      {{"--format", "nv12", "--size", "64X48"}, "in.yuv", kExitPassed, ""},
      {{"--stride", "80", "--plane-height", "50"}, "padded.yuv", kExitPassed, ""},
      {{"--size", "32x24"},
       "in.yuv",
       kExitError,
       "--size 32x24 contradicts " + ref + ".json: the reference was recorded from 64x48 frames"},
      {{"--format", "nv21"},
       "in.yuv",
       kExitError,
       "--format nv21 contradicts " + ref + ".json: the reference was recorded from nv12 frames"},
      {{"--crop", "0,0,32,24"},
       "in.yuv",
       kExitError,
       "--crop 0,0,32,24 contradicts " + ref +
           ".json: the reference was recorded with the crop 0,0,64,48"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const RunResult run =
        RunFramesig(Join(Join({"check", "-q", "--ref", ref}, c.options), {dir.File(c.input)}));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.status == kExitError) {
      EXPECT_EQ(run.err, "framesig: " + c.message + "\n");
      EXPECT_EQ(run.out, "");
    }
  }
}

// A sidecar that cannot be read is an error naming it, never a guess; with
// none at all the check is as it always was.
TEST(CliSidecarTest, AnUnreadableSidecarIsAnError) {
  TempDir dir;
  const Layout layout;
  WriteFile(dir.File("in.yuv"), RandomFrames(layout, 2, 43));
  const std::string ref = dir.File("ref.yuvs");
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-q", "-o", ref}, layout.Args()), {dir.File("in.yuv")}))
          .status,
      kExitPassed);
  const std::string good = ReadFile(ref + ".json");
  const auto replaced = [&](const std::string &from, const std::string &to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    std::string name;
    std::string text;
    std::string reason;
  } kCases[] = {
      {"cut short", good.substr(0, good.size() / 2), "not valid JSON"},
      {"another file's JSON", "{\"md5_checksums\": []}\n", "no \"framesig\" object"},
      {"a later sidecar", replaced("\"sidecar\": 1", "\"sidecar\": 2"),
       "it is a sidecar of version 2; this framesig reads version 1"},
      {"no size", replaced("\"size\"", "\"sighs\""), "$.size: missing"},
      {"an unknown format", replaced("\"nv12\"", "\"rgb24\""), "'rgb24' is no format"},
      {"a negative count", replaced("\"frames\": 2", "\"frames\": -2"), "$.frames: expected"},
      {"a layout no frame has", replaced("\"stride\": 64", "\"stride\": 7"),
       "the layout is not one a reference is recorded from"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(ref + ".json", c.text);
    const RunResult run = RunFramesig({"check", "-q", "--ref", ref, dir.File("in.yuv")});
    EXPECT_EQ(run.status, kExitError);
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("framesig: " + ref + ".json, the sidecar of " + ref + ": ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  ASSERT_EQ(mkdir((ref + ".dir.json").c_str(), 0755), 0);
  unlink((ref + ".json").c_str());
  const RunResult none = RunFramesig({"check", "-q", "--ref", ref, dir.File("in.yuv")});
  EXPECT_EQ(none.status, kExitError);
  EXPECT_EQ(none.err, "framesig: CRC input needs --size WIDTHxHEIGHT (e.g. --size 176x144)\n");
  EXPECT_EQ(
      RunFramesig(Join(Join({"check", "-q", "--ref", ref}, layout.Args()), {dir.File("in.yuv")}))
          .status,
      kExitPassed);
}

// Recording again gives the sidecar of the new recording; a sidecar that
// cannot be written is an error that says the reference is recorded without
// one, and no sidecar of the old reference is left to mislead a check.
TEST(CliSidecarTest, ARecordingReplacesTheSidecarOrSaysItCouldNot) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  Layout small;
  small.width = 32;
  small.height = 16;
  const Layout large;
  WriteFile(dir.File("small.yuv"), RandomFrames(small, 2, 44));
  WriteFile(dir.File("large.yuv"), RandomFrames(large, 3, 45));
  const std::string ref = dir.File("ref.yuvs");
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-q", "-o", ref}, small.Args()), {dir.File("small.yuv")}))
          .status,
      kExitPassed);
  ASSERT_EQ(RunFramesig(Join(Join({"record", "-q", "--force", "-o", ref}, large.Args()),
                             {dir.File("large.yuv")}))
                .status,
            kExitPassed);
  EXPECT_EQ(ReadSidecar(ref + ".json")["size"]["width"].number, 64);
  EXPECT_EQ(ReadSidecar(ref + ".json")["frames"].number, 3);

  // A folder in the sidecar's place: the reference is recorded, the run fails.
  unlink((ref + ".json").c_str());
  ASSERT_EQ(mkdir((ref + ".json").c_str(), 0755), 0);
  const RunResult blocked = RunFramesig(
      Join(Join({"record", "-q", "--force", "-o", ref}, small.Args()), {dir.File("small.yuv")}));
  EXPECT_EQ(blocked.status, kExitError);
  EXPECT_NE(blocked.err.find("cannot write " + ref + ".json, the sidecar of " + ref + ": "),
            std::string::npos)
      << blocked.err;
  EXPECT_NE(blocked.err.find(ref + " is recorded, without its sidecar"), std::string::npos)
      << blocked.err;
  EXPECT_EQ(ReadFile(ref), CrcLines(OracleCrcs(ReadFile(dir.File("small.yuv")), small)));
  EXPECT_FALSE(FileExists(ref + ".json.partial"));
}

// Where no frame or nearly none matches, the report names the likely cause
// in one line: the layout the input was read with, unless the sidecar
// vouches for it.
TEST(CliGeometryHintTest, NamesTheLayoutWhereNothingMatches) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const std::string clip = SamplesDir() + "clip_nv12.yuv";
  const std::string reference = SamplesDir() + "clip_nv12.yuvs";
  const Layout sample = [] {
    Layout layout;
    layout.width = 176;
    layout.height = 144;
    return layout;
  }();
  const std::string frames = ReadFile(clip);
  // One frame of the clip among 23 others.
  std::string nearlyNone = FrameAt(frames, sample, 0) + RandomFrames(sample, 23, 47);
  WriteFile(dir.File("nearly_none.yuv"), nearlyNone);
  // The variant of the quick start: one frame dropped, one repeated.
  std::string variant;
  for (int i = 0; i < 24; ++i) {
    if (i != 9) {
      variant += FrameAt(frames, sample, i == 17 ? 16 : i);
    }
  }
  WriteFile(dir.File("variant.yuv"), variant);
  // A reference with a sidecar, and other pictures of its layout.
  const std::string recorded = dir.File("recorded.yuvs");
  ASSERT_EQ(RunFramesig({"record", "-q", "-o", recorded, "--size", "176x144", clip}).status,
            kExitPassed);
  WriteFile(dir.File("other.yuv"), RandomFrames(sample, 24, 48));

  const struct {
    std::vector<std::string> args;
    std::string hint;  // empty: none
  } kCases[] = {
      {{"--ref", reference, "--size", "352x288", clip},
       "no frame matched: the input holds 6 frames of nv12 352x288, the reference 24 entries; "
       "check --size/--format/--stride"},
      {{"--ref", reference, "--size", "176x144", "--format", "i420", clip},
       "no frame matched: the input holds 24 frames of i420 176x144, the reference 24 entries; "
       "check --size/--format/--stride"},
      {{"--ref", reference, "--size", "176x144", dir.File("nearly_none.yuv")},
       "only 1 of 24 frames matched: the input holds 24 frames of nv12 176x144, the reference "
       "24 entries; check --size/--format/--stride"},
      {{"--ref", recorded, dir.File("other.yuv")},
       "no frame matched: the input holds 24 frames of nv12 176x144, the reference 24 entries; "
       "that is the layout " +
           recorded +
           ".json says the reference was recorded from, so the decoder's pictures "
           "differ"},
      {{"--ref", reference, "--size", "176x144", dir.File("variant.yuv")}, ""},
      {{"--ref", reference, "--size", "176x144", clip}, ""},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const JsonRun run = RunWithJson(dir, Join({"check"}, c.args));
    ASSERT_TRUE(run.jsonError.empty()) << run.jsonError << run.run.err;
    const JsonValue &hint = run.json["summary"]["hint"];
    if (c.hint.empty()) {
      EXPECT_FALSE(run.json["summary"].Has("hint")) << hint.string;
      EXPECT_EQ(run.run.out.find("hint: "), std::string::npos) << run.run.out;
    } else {
      EXPECT_EQ(run.run.status, kExitFailed);
      EXPECT_EQ(hint.string, c.hint);
      EXPECT_NE(run.run.out.find("\nhint: " + c.hint + "\n"), std::string::npos) << run.run.out;
    }
  }
}

}  // namespace
}  // namespace framesig_test
