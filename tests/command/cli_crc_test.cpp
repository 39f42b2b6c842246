// framesig record and check of raw YUV frames: the references hold the
// CRCs of an independent model, and every verdict follows the library's
// comparison rules.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

const std::string kRecorded = "recorded";
const std::string kMatch = "match";
const std::string kMismatch = "mismatch";
const std::string kReorder = "reorder";
const std::string kDuplicate = "duplicate";
const std::string kEnded = "reference ended";
const std::string kSkipped = "skipped";
const std::string kUnsupported = "unsupported";

std::vector<std::string> JsonCrcs(const JsonValue &json) {
  std::vector<std::string> crcs;
  for (const JsonValue &frame : json["frames"].items) {
    crcs.push_back(frame["crc"].type == JsonValue::Type::kString ? frame["crc"].string : "null");
  }
  return crcs;
}

std::vector<std::string> Hex(const std::vector<uint32_t> &values) {
  std::vector<std::string> hex;
  for (uint32_t value : values) {
    hex.push_back(Hex8(value));
  }
  return hex;
}

TEST(CliCrcTest, RecordsTheModelCrcsAndChecksThemBack) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  Layout padded;
  padded.width = 63;
  padded.height = 47;
  padded.stride = 64;
  padded.planeHeight = 48;
  Layout cropped;
  cropped.stride = 72;
  cropped.planeHeight = 56;
  cropped.crop = "0,0,50,30";
  Layout nv21;
  nv21.format = "nv21";
  Layout i420;
  i420.format = "i420";
  Layout yv12;
  yv12.format = "yv12";
  yv12.stride = 80;
  yv12.planeHeight = 56;
  yv12.crop = "2,4,60,40";
  // 10-bit: the stride in bytes, the crop in pixels.
  Layout p010;
  p010.format = "p010";
  Layout p010Padded = p010;
  p010Padded.width = 62;
  p010Padded.stride = 160;
  p010Padded.planeHeight = 52;
  p010Padded.crop = "0,0,61,45";
  Layout i420p10;
  i420p10.format = "i420p10";
  i420p10.width = 63;
  Layout i420p10Cropped = i420p10;
  i420p10Cropped.width = 64;
  i420p10Cropped.stride = 150;
  i420p10Cropped.planeHeight = 50;
  i420p10Cropped.crop = "3,4,57,40";
  const Layout kLayouts[] = {Layout(), nv21, padded,     cropped, i420,
                             yv12,     p010, p010Padded, i420p10, i420p10Cropped};

  uint32_t seed = 10;
  for (const Layout &layout : kLayouts) {
    SCOPED_TRACE(testing::PrintToString(layout.Args()));
    TempDir dir;
    const std::string frames = RandomFrames(layout, 4, ++seed);
    const std::string input = dir.File("in.yuv");
    const std::string ref = dir.File("in.yuvs");
    WriteFile(input, frames);
    const std::vector<uint32_t> crcs = OracleCrcs(frames, layout);

    const JsonRun record =
        RunWithJson(dir, Join(Join({"record", "-o", ref}, layout.Args()), {input}));
    EXPECT_EQ(record.run.status, kExitPassed) << record.run.err;
    EXPECT_EQ(record.verdicts, Repeat(kRecorded, 4));
    EXPECT_EQ(ReadFile(ref), CrcLines(crcs));
    EXPECT_EQ(JsonCrcs(record.json), Hex(crcs));

    const JsonRun check =
        RunWithJson(dir, Join(Join({"check", "--ref", ref}, layout.Args()), {input}));
    EXPECT_EQ(check.run.status, kExitPassed) << check.run.err;
    EXPECT_EQ(check.verdicts, Repeat(kMatch, 4));
    EXPECT_EQ(JsonCrcs(check.json), Hex(crcs));

    const JsonRun piped =
        RunWithJson(dir, Join(Join({"check", "--ref", ref}, layout.Args()), {"-"}), input);
    EXPECT_EQ(piped.run.status, kExitPassed) << piped.run.err;
    EXPECT_EQ(piped.verdicts, Repeat(kMatch, 4));
    EXPECT_EQ(piped.json["input"].string, "standard input");
  }
}

// Five distinct frames F0 to F4; a reference recorded from one order of
// them is checked against another.
TEST(CliCrcTest, VerdictsFollowTheComparisonRules) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  constexpr int kForeign = -1;  // a frame that is not in the reference
  const struct {
    const char *name;
    std::vector<int> reference;
    std::vector<int> input;
    std::vector<std::string> options;
    std::vector<std::string> verdicts;
    int status;
  } kCases[] = {
      {"in order", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {}, Repeat(kMatch, 5), kExitPassed},
      // The frame is looked for ahead and not found; that reading ends the
      // reference.
      {"foreign frame",
       {0, 1, 2, 3, 4},
       {0, 1, kForeign, 3, 4},
       {},
       {kMatch, kMatch, kMismatch, kEnded, kEnded},
       kExitFailed},
      // F2 is found one entry ahead and F1 stands once in the reference.
      {"swapped",
       {0, 1, 2, 3, 4},
       {0, 2, 1, 3, 4},
       {},
       {kMatch, kReorder, kEnded, kEnded, kEnded},
       kExitFailed},
      {"swapped, search",
       {0, 1, 2, 3, 4},
       {0, 2, 1, 3, 4},
       {"--search"},
       Repeat(kMatch, 5),
       kExitPassed},
      {"dropped",
       {0, 1, 2, 3, 4},
       {0, 1, 3, 4},
       {},
       {kMatch, kMatch, kReorder, kEnded},
       kExitFailed},
      {"dropped, search",
       {0, 1, 2, 3, 4},
       {0, 1, 3, 4},
       {"--search"},
       Repeat(kMatch, 4),
       kExitPassed},
      // A repeated frame is not ahead in the reference: a plain mismatch.
      {"repeated",
       {0, 1, 2, 3, 4},
       {0, 1, 1, 2, 3, 4},
       {},
       {kMatch, kMatch, kMismatch, kEnded, kEnded, kEnded},
       kExitFailed},
      // The reference repeats F1: the frame is out of step by a duplicate.
      {"reference repeats",
       {0, 1, 1, 2, 3, 4},
       {0, 1, 2, 3, 4},
       {},
       {kMatch, kMatch, kDuplicate, kEnded, kEnded},
       kExitFailed},
      {"reference repeats, --skip-duplicates",
       {0, 1, 1, 2, 3, 4},
       {0, 1, 2, 3, 4},
       {"--skip-duplicates"},
       Repeat(kMatch, 5),
       kExitPassed},
      // A skipped CRC frame consumes its reference entry.
      {"skip",
       {0, 1, 2, 3, 4},
       {0, 1, kForeign, 3, 4},
       {"--skip", "2"},
       {kMatch, kMatch, kSkipped, kMatch, kMatch},
       kExitPassed},
      {"skip list",
       {0, 1, 2, 3, 4},
       {0, kForeign, kForeign, 3, kForeign},
       {"--skip", "1-2,4"},
       {kMatch, kSkipped, kSkipped, kMatch, kSkipped},
       kExitPassed},
      // Reference entries the input never reached fail the run...
      {"input ends early", {0, 1, 2, 3, 4}, {0, 1, 2}, {}, Repeat(kMatch, 3), kExitFailed},
      // ... unless --frames asked for fewer frames.
      {"--frames",
       {0, 1, 2, 3, 4},
       {0, 1, 2, 3, 4},
       {"--frames", "3"},
       Repeat(kMatch, 3),
       kExitPassed},
      {"input goes on", {0, 1, 2}, {0, 1, 2, 3}, {}, {kMatch, kMatch, kMatch, kEnded}, kExitFailed},
  };

  const Layout layout;
  const std::string frames = RandomFrames(layout, 5, 20);
  const std::string foreign = RandomFrames(layout, 1, 21);
  auto build = [&](const std::vector<int> &order) {
    std::string out;
    for (int i : order) {
      out += i == kForeign ? foreign : FrameAt(frames, layout, i);
    }
    return out;
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("ref.yuv"), build(c.reference));
    WriteFile(dir.File("in.yuv"), build(c.input));
    const std::string ref = dir.File("ref.yuvs");
    ASSERT_EQ(
        RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {dir.File("ref.yuv")})).status,
        kExitPassed);
    const JsonRun check = RunWithJson(
        dir,
        Join(Join(Join({"check", "--ref", ref}, layout.Args()), c.options), {dir.File("in.yuv")}));
    EXPECT_EQ(check.verdicts, c.verdicts);
    EXPECT_EQ(check.run.status, c.status) << check.run.out << check.run.err;
    EXPECT_TRUE(check.run.err.empty()) << check.run.err;
  }
}

// What the lines per frame show: the CRC the checker kept, or dashes where
// it keeps none.
TEST(CliCrcTest, FrameLinesShowTheCheckedCrc) {
  TempDir dir;
  const Layout layout;
  const std::string frames = RandomFrames(layout, 3, 30);
  const std::vector<uint32_t> crcs = OracleCrcs(frames, layout);
  WriteFile(dir.File("ref.yuv"), Reordered(frames, layout, {0, 1, 1, 2}));
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {dir.File("ref.yuv")})).status,
      kExitPassed);
  const RunResult check =
      RunFramesig(Join(Join({"check", "--ref", ref}, layout.Args()), {dir.File("in.yuv")}));
  EXPECT_EQ(check.status, kExitFailed);
  EXPECT_EQ(
      LinesStartingWith(check.out, "       "),
      (std::vector<std::string>{"       0  " + Hex8(crcs[0]) + "  match            match ref 0",
                                "       1  " + Hex8(crcs[1]) + "  match            match ref 1",
                                // The reference's second entry of frame 1 is not shown.
                                "          " + Hex8(crcs[1]) + "                   dropped ref 2",
                                "       2  --------  duplicate        match ref 3"}));
  // Every frame shows its reference frame: the library's duplicate is no
  // failed frame, and the headline says so.
  EXPECT_NE(check.out.find("result: FAIL: reference frame 2 dropped (3 of 3 frames match)"),
            std::string::npos)
      << check.out;

  const RunResult quiet = RunFramesig(
      Join(Join({"check", "--ref", ref, "--quiet"}, layout.Args()), {dir.File("in.yuv")}));
  EXPECT_EQ(quiet.status, kExitFailed);
  EXPECT_TRUE(LinesStartingWith(quiet.out, "       ").empty()) << quiet.out;
  EXPECT_EQ(SummaryCount(quiet.out, "duplicate"), 1) << quiet.out;
  // The causes' count of matches comes first, the library's after it.
  EXPECT_EQ(SummaryCount(quiet.out, "match"), 3);
  EXPECT_EQ(SummaryCount(quiet.out.substr(quiet.out.find("library statuses")), "match"), 2);
  EXPECT_EQ(
      LinesStartingWith(quiet.out, "result: "),
      std::vector<std::string>{"result: FAIL: reference frame 2 dropped (3 of 3 frames match)"});
}

// A pipe that ends inside a frame: the message gives the byte count, and
// every whole frame before it was recorded into REF.partial, which the
// message names; REF is not made from a failed run.
TEST(CliCrcTest, PartialFrameAtTheEndOfAPipe) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const Layout layout;
  const std::string frames = RandomFrames(layout, 3, 40);
  WriteFile(dir.File("in.yuv"), frames + std::string(100, '\x11'));
  const std::string ref = dir.File("ref.yuvs");
  std::string command = Framesig() + " record -o " + ShellQuote(ref);
  for (const std::string &arg : layout.Args()) {
    command += " " + ShellQuote(arg);
  }
  const RunResult record =
      RunShell("cat " + ShellQuote(dir.File("in.yuv")) + " | " + command + " -");
  EXPECT_EQ(record.status, kExitError);
  EXPECT_EQ(record.ErrLines(),
            std::vector<std::string>{"framesig: standard input ends in a partial frame: "
                                     "100 of 4608 bytes after 3 whole frames; " +
                                     ref + " is unchanged, the 3 frames recorded so far are in " +
                                     ref + ".partial"});
  EXPECT_EQ(ReadFile(ref + ".partial"), CrcLines(OracleCrcs(frames, layout)));
  EXPECT_FALSE(FileExists(ref));
  EXPECT_EQ(LinesStartingWith(record.out, "       ").size(), 3u);

  const JsonRun check = RunWithJson(
      dir, Join(Join({"check", "--ref", ref + ".partial", "--kind", "crc"}, layout.Args()), {"-"}),
      dir.File("in.yuv"));
  EXPECT_EQ(check.run.status, kExitError);
  EXPECT_EQ(check.verdicts, Repeat(kMatch, 3));
  EXPECT_NE(check.json["error"].string.find("partial frame: 100 of 4608 bytes"), std::string::npos);
  EXPECT_FALSE(check.json["summary"]["passed"].boolean);
}

// Layouts the check does not support give their verdict, frame by frame.
// A crop the library cannot sign is a usage error before any frame is read
// (it used to give every frame the verdict unsupported): nothing is created.
TEST(CliCrcTest, UnsupportedLayouts) {
  const struct {
    const char *format;
    const char *size;
    const char *crop;
    const char *message;
  } kCases[] = {
      {"i420", "64x48", "0,0,63,48",
       "--crop 0,0,63,48: the library signs the crop of a three-plane frame (i420) only with rows "
       "of an even number of bytes and an even number of rows, not 63x48"},
      {"nv12", "64x48", "2,0,60,48",
       "--crop 2,0,60,48: the library signs the crop of a two-plane frame (nv12) only from 0,0, "
       "not from 2,0"},
      {"nv12", "176x144", "1,1,100,100", "only from 0,0, not from 1,1"},
      {"i420p10", "64x48", "0,0,63,47", "not 63x47"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.crop);
    Layout layout;
    layout.format = c.format;
    TempDir dir;
    WriteFile(dir.File("in.yuv"), "frames are never read");
    WriteFile(dir.File("ref.yuvs"), "00000000\n");
    const std::vector<std::string> geometry = {"--format", c.format, "--size",
                                               c.size,     "--crop", c.crop};
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"record", "-o", dir.File("new.yuvs")},
          std::vector<std::string>{"check", "--ref", dir.File("ref.yuvs")}}) {
      const RunResult run = RunFramesig(Join(Join(command, geometry), {dir.File("in.yuv")}));
      EXPECT_EQ(run.status, kExitError) << run.err;
      ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
      EXPECT_NE(run.err.find(std::string("framesig: --crop ") + c.crop + ": "), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.yuv", "ref.yuvs"}));
  }
}

TEST(CliCrcTest, InfoCountsTheEntries) {
  TempDir dir;
  WriteFile(dir.File("r.yuvs"), "0A0B0C0D\n00000001\nffffffff\n");
  const RunResult info = RunFramesig({"info", dir.File("r.yuvs")});
  EXPECT_EQ(info.status, kExitPassed) << info.err;
  EXPECT_EQ(info.out, dir.File("r.yuvs") +
                          "\n  kind     CRC (CrcFile, .yuvs)\n  entries  3 CRC values (one per "
                          "frame)\n");
  WriteFile(dir.File("r.txt"), "0A0B0C0D\n");
  EXPECT_NE(RunFramesig({"info", "--kind", "crc", dir.File("r.txt")}).out.find("1 CRC values"),
            std::string::npos);
}

// The library's log stays off unless asked for.
TEST(CliCrcTest, LibraryLogOnlyWhenAsked) {
  TempDir dir;
  const Layout layout;
  WriteFile(dir.File("in.yuv"), RandomFrames(layout, 2, 60));
  const std::string ref = dir.File("ref.yuvs");
  const std::vector<std::string> tail = Join(layout.Args(), {dir.File("in.yuv")});
  const RunResult quiet = RunFramesig(Join({"record", "-o", ref}, tail));
  EXPECT_EQ(quiet.status, kExitPassed);
  EXPECT_EQ(quiet.err, "");  // no log and, off a terminal, no progress bar
  const RunResult verbose = RunFramesig(Join({"check", "--ref", ref, "--verbose"}, tail));
  EXPECT_EQ(verbose.status, kExitPassed);
  EXPECT_NE(verbose.err.find("CRC Match Found!!"), std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.err.find("Searching in file for"), std::string::npos);
  const RunResult debug = RunFramesig(Join({"check", "--ref", ref, "--search", "--debug"}, tail));
  EXPECT_NE(debug.err.find("Searching in file for"), std::string::npos) << debug.err;
  const RunResult mask = RunFramesig(Join({"check", "--ref", ref, "--log-mask", "0x4"}, tail));
  EXPECT_EQ(mask.err.find("CRC Match Found!!"), std::string::npos) << mask.err;
}

// A duplicate sends the command to look its CRC up with a second checker;
// the log the run asked for goes on for the frames after it.
TEST(CliCrcTest, LogGoesOnAfterADuplicate) {
  TempDir dir;
  const Layout layout;
  const std::string frames = RandomFrames(layout, 5, 61);
  // The reference repeats frame 1; the input shows frames 0, 1, 2, 3, 4.
  WriteFile(dir.File("ref.yuv"), Reordered(frames, layout, {0, 1, 1, 2}));
  WriteFile(dir.File("in.yuv"), frames);
  const std::string ref = dir.File("ref.yuvs");
  ASSERT_EQ(
      RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {dir.File("ref.yuv")})).status,
      kExitPassed);
  const JsonRun check = RunWithJson(
      dir, Join(Join({"check", "--ref", ref, "--verbose"}, layout.Args()), {dir.File("in.yuv")}));
  ASSERT_EQ(check.verdicts[2], "duplicate");
  // One geometry line per frame of the run, none from the look-up.
  size_t lines = 0;
  for (size_t at = check.run.err.find("CRCresCROP"); at != std::string::npos;
       at = check.run.err.find("CRCresCROP", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 5u) << check.run.err;
}

}  // namespace
}  // namespace framesig_test
