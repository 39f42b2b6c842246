// framesig record and check of MISR metadata dumps: blocks built here are
// recorded into the reference format and checked back.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

// Every column title and separator counts, since the recorded file is compared as one string. The
// 13 titles stand over the 13 values of a line: the frame number, four signature words, six sizes
// and offsets, and two bit depths.
const std::string kMisrTitle =
    "Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, "
    "width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC\n";

// Blocks are joined in order with nothing between them, so the length is the number of frames
// times size: three frames at 1024 bytes make 3072. A size other than the default must also be
// given to the command as --payload-size, or it would split the dump in the wrong places.
std::string Dump(const std::vector<MisrFrame> &frames, size_t size = sizeof(VideoMISRPayload)) {
  std::string dump;
  for (const MisrFrame &frame : frames) {
    dump += MisrBlock(frame, size);
  }
  return dump;
}

// Sets are 0x1000 apart, while the four words of a set are 0x100 apart and its buffers 1 apart, so
// the small sets used here share no word. Set(1, 2) has base 0x2000: its first buffer gives
// 00002000, 00002100, 00002200 and 00002300, its second 00002001 and so on. The number of a set
// can thus be read back from any expected word.
MisrFrame Set(int n, uint32_t buffers = 1) {
  MisrFrame frame;
  frame.base = 0x1000u * static_cast<uint32_t>(n + 1);
  frame.buffers = buffers;
  return frame;
}

// Follows one dump through record, check from a file, check from standard input, and info. The
// middle frame has two buffers, so frames and reference lines differ in number: three verdicts,
// but four lines.
TEST(CliMisrTest, RecordsADumpAndChecksItBack) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  // Decoders pad their metadata blocks; the library reads the first 800 bytes.
  constexpr size_t kBlock = 1024;
  WriteFile(dir.File("dump.bin"), Dump({Set(0), Set(1, 2), Set(2)}, kBlock));
  const std::string ref = dir.File("clip.misr");
  // Shared by record and both checks, which must split the dump at the same 1024-byte steps.
  const std::vector<std::string> size = {"--payload-size", std::to_string(kBlock)};

  const JsonRun record =
      RunWithJson(dir, Join(Join({"record", "-o", ref}, size), {dir.File("dump.bin")}));
  EXPECT_EQ(record.run.status, kExitPassed) << record.run.err;
  EXPECT_EQ(record.verdicts, Repeat("recorded", 3));
  // The two lines of frame 1 carry the same frame number and differ only in their signature words,
  // which is how a check can tell that they form one set.
  EXPECT_EQ(ReadFile(ref), kMisrTitle +
                               "0, 00001000, 00001100, 00001200, 00001300, 176, 144, 176, 144, "
                               "0, 0, 8, 8\n"
                               "1, 00002000, 00002100, 00002200, 00002300, 176, 144, 176, 144, "
                               "0, 0, 8, 8\n"
                               "1, 00002001, 00002101, 00002201, 00002301, 176, 144, 176, 144, "
                               "0, 0, 8, 8\n"
                               "2, 00003000, 00003100, 00003200, 00003300, 176, 144, 176, 144, "
                               "0, 0, 8, 8\n");
  // The report's words for a frame of two buffers are those of the first buffer: 00002000, not
  // 00002001.
  const JsonValue &second = record.json["frames"].items.at(1)["misr"];
  EXPECT_EQ(second["dpbLuma"].string, "00002000");
  EXPECT_EQ(second["opbChroma"].string, "00002300");
  EXPECT_EQ(record.json["layout"].string, "1024-byte MISR payloads");

  const JsonRun check =
      RunWithJson(dir, Join(Join({"check", "--ref", ref}, size), {dir.File("dump.bin")}));
  EXPECT_EQ(check.run.status, kExitPassed) << check.run.err;
  EXPECT_EQ(check.verdicts, Repeat("match", 3));
  EXPECT_EQ(check.json["summary"]["notReached"].number, 0);
  // Frame 1's set is its two lines, not a set shaped like frame 0's: the
  // causes and the headline agree with the verdicts.
  const JsonValue &causes = check.json["summary"]["causes"];
  EXPECT_EQ(causes["match"].number, 3);
  EXPECT_EQ(causes["mismatch"].number + causes["dropped"].number + causes["extra"].number, 0);
  EXPECT_EQ(check.json["result"].string, "PASS (all 3 frames passed)");

  // A pipe has no size to look up beforehand, so the same dump must also split into whole payloads
  // as it is read.
  const JsonRun piped =
      RunWithJson(dir, Join(Join({"check", "--ref", ref}, size), {"-"}), dir.File("dump.bin"));
  EXPECT_EQ(piped.run.status, kExitPassed) << piped.run.err;
  EXPECT_EQ(piped.verdicts, Repeat("match", 3));

  // Info counts lines, not frames: 1 + 2 + 1 = 4 for this clip.
  const RunResult info = RunFramesig({"info", ref});
  EXPECT_EQ(info.out, ref +
                          "\n  kind     MISR (MisrFile, .misr)\n  entries  4 lines (one per "
                          "buffer and field of every frame)\n");
}

// Reference sets S0, S1, ... checked against dumps in another order.
TEST(CliMisrTest, VerdictsFollowTheComparisonRules) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  // Its base is 0xa000, so it equals no reference set in the table.
  const MisrFrame foreign = Set(9);
  const struct {
    const char *name;
    std::vector<MisrFrame> reference;
    std::vector<MisrFrame> input;
    std::vector<std::string> options;
    // One verdict per input frame. Without --search a fault can cost the frames after it: in the
    // foreign frame case S2 and S3 are both in the reference, yet come out as a mismatch and as
    // past its end.
    std::vector<std::string> verdicts;
    // Not implied by the verdicts: when the input ends early both frames match, but S2 of the
    // reference is left over and the run fails.
    int status;
    const char *fault = "";  // the first fault, where the case shows one
  } kCases[] = {
      // Each failed comparison reads the set after it too. The fault names
      // the words of the reference set (S1) and of the frame that differ.
      {"foreign frame",
       {Set(0), Set(1), Set(2), Set(3)},
       {Set(0), foreign, Set(2), Set(3)},
       {},
       {"match", "mismatch", "mismatch", "reference ended"},
       kExitFailed,
       "frame 1 differs from reference frame 1: dpb luma expected 00002000, got 0000a000, dpb "
       "chroma expected 00002100, got 0000a100, opb luma expected 00002200, got 0000a200, opb "
       "chroma expected 00002300, got 0000a300"},
      {"swapped",
       {Set(0), Set(1), Set(2), Set(3)},
       {Set(0), Set(2), Set(1), Set(3)},
       {},
       {"match", "reorder", "reference ended", "reference ended"},
       kExitFailed},
      {"search",
       {Set(0), Set(1), Set(2), Set(3)},
       {Set(3), Set(0), Set(2), Set(1)},
       {"--search"},
       Repeat("match", 4),
       kExitPassed},
      // The frame met a set that the reference holds twice in a row.
      {"duplicate",
       {Set(0), Set(1), Set(2), Set(2), Set(3)},
       {Set(0), Set(2), Set(3)},
       {},
       {"match", "duplicate", "match"},
       kExitFailed},
      // A skipped MISR frame leaves the reference where it is.
      {"skip",
       {Set(0), Set(1), Set(2)},
       {Set(0), foreign, Set(1), Set(2)},
       {"--skip", "1"},
       {"match", "skipped", "match", "match"},
       kExitPassed},
      {"input ends early",
       {Set(0), Set(1), Set(2)},
       {Set(0), Set(1)},
       {},
       Repeat("match", 2),
       kExitFailed},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("ref.bin"), Dump(c.reference));
    WriteFile(dir.File("in.bin"), Dump(c.input));
    const std::string ref = dir.File("ref.misr");
    // The reference comes from the command itself, so sets held twice in a row must survive
    // recording for the duplicate case to work. Without a reference the check below would tell
    // nothing, hence the ASSERT.
    ASSERT_EQ(RunFramesig({"record", "-o", ref, dir.File("ref.bin")}).status, kExitPassed);
    const JsonRun check =
        RunWithJson(dir, Join(Join({"check", "--ref", ref}, c.options), {dir.File("in.bin")}));
    EXPECT_EQ(check.verdicts, c.verdicts);
    EXPECT_EQ(check.run.status, c.status) << check.run.out;
    // A failed comparison is a result, told in the reports and the exit status; standard error
    // stays empty.
    EXPECT_TRUE(check.run.err.empty()) << check.run.err;
    // The checks in this block are written for input frame 1 against S1. A new case that sets a
    // fault must fail at the same place, or these expected words need to move into the table.
    if (*c.fault != '\0') {
      // Stops the test before items[0] is read from an empty list.
      ASSERT_FALSE(check.json["faults"].items.empty()) << check.run.out;
      EXPECT_EQ(check.json["faults"].items[0].string, c.fault);
      EXPECT_EQ(check.json["frames"].items[1]["expectedMisr"]["opbLuma"].string, "00002200");
      EXPECT_NE(check.run.out.find("mismatch ref 1 (expected dpb 00002000/00002100 opb "
                                   "00002200/00002300)"),
                std::string::npos)
          << check.run.out;
    }
  }
}

// A register that reads all zeros or all ones matches its reference and
// proves nothing: the frame passes and is flagged.
TEST(CliMisrTest, SuspiciousSignaturesAreFlagged) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  MisrFrame zeros = Set(1);
  zeros.zeroDpbLuma = true;
  MisrFrame ones = Set(2);
  ones.onesOpbChroma = true;
  // Record and check read this same dump, so the odd words equal their reference and only the flag
  // can set these frames apart.
  WriteFile(dir.File("dump.bin"), Dump({Set(0), zeros, ones}));
  const std::string ref = dir.File("ref.misr");
  const JsonRun record = RunWithJson(dir, {"record", "-o", ref, dir.File("dump.bin")});
  EXPECT_EQ(record.run.status, kExitPassed);
  // Counts frames, one with zeros and one with ones; recording flags them as well, before there is
  // anything to compare with.
  EXPECT_EQ(record.json["summary"]["suspicious"].number, 2);

  const std::string junit = dir.File("report.xml");
  const JsonRun check =
      RunWithJson(dir, {"check", "--ref", ref, "--junit", junit, dir.File("dump.bin")});
  EXPECT_EQ(check.run.status, kExitPassed);
  EXPECT_EQ(check.verdicts, Repeat("match", 3));
  const std::vector<JsonValue> &frames = check.json["frames"].items;
  // The three frames are indexed below, so a shorter list must end the test here.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0]["suspicious"].type, JsonValue::Type::kNull);
  EXPECT_EQ(frames[1]["suspicious"].string, "all zeros");
  EXPECT_EQ(frames[2]["suspicious"].string, "all ones");
  // The prefix is the frame number padded to eight columns, which picks the line of frame 1 alone.
  // Only dpb luma is zero; the other words are still those of Set(1).
  EXPECT_EQ(LinesStartingWith(check.run.out, "       1"),
            std::vector<std::string>{"       1  dpb 00000000/00002100 opb 00002200/00002300  "
                                     "match            match ref 1  (suspicious: all zeros)"});
  EXPECT_EQ(SummaryCount(check.run.out, "suspicious"), 2) << check.run.out;
  XmlElement root;
  std::string error;
  ASSERT_TRUE(ParseXml(ReadFile(junit), &root, &error)) << error;
  // Suspicion is a note in system-out and not a failure element, in step with the passing exit
  // status.
  EXPECT_EQ(root.Find("failure"), nullptr);
  const XmlElement *out = root.Find("system-out");
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out->text.find("frame 1: suspicious MISR value, all zeros\n"
                           "frame 2: suspicious MISR value, all ones\n"),
            std::string::npos)
      << out->text;
}

// Payloads the library does not take are a verdict, not an I/O error.
TEST(CliMisrTest, UnsupportedPayloads) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  MisrFrame version = Set(0);
  version.version = 0x00020000;
  MisrFrame tooMany = Set(1);
  // One past the largest count, the nearest value that must be refused.
  tooMany.buffers = VIDEO_MISR_MAX_BUFFERS + 1;
  // The good frame comes last to show that the run goes on after payloads it cannot take.
  WriteFile(dir.File("dump.bin"), Dump({version, tooMany, Set(2)}));
  const JsonRun record =
      RunWithJson(dir, {"record", "-o", dir.File("ref.misr"), dir.File("dump.bin")});
  // The exit status is that of a failed run, not kExitError, which stands for a run that could not
  // do its work.
  EXPECT_EQ(record.run.status, kExitFailed) << record.run.err;
  EXPECT_EQ(record.verdicts, (std::vector<std::string>{"unsupported", "unsupported", "recorded"}));
}

// A payload that names no buffer has no line to record: record and check
// both call it unsupported, and the reference holds the other frames' lines
// only.
TEST(CliMisrTest, PayloadWithoutBuffersIsUnsupportedInBothCommands) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  WriteFile(dir.File("dump.bin"), Dump({Set(0), Set(1, 0), Set(2)}));
  // The same dump without the empty payload, so that its recording succeeds and gives a finished
  // reference to set beside the partial one.
  WriteFile(dir.File("good.bin"), Dump({Set(0), Set(2)}));
  const std::string ref = dir.File("ref.misr");
  ASSERT_EQ(RunFramesig({"record", "-o", ref, dir.File("good.bin")}).status, kExitPassed);

  const JsonRun record =
      RunWithJson(dir, {"record", "-o", dir.File("new.misr"), dir.File("dump.bin")});
  EXPECT_EQ(record.run.status, kExitFailed) << record.run.err;
  EXPECT_EQ(record.verdicts, (std::vector<std::string>{"recorded", "unsupported", "recorded"}));
  EXPECT_EQ(record.json["summary"]["libraryStatuses"]["recorded"].number, 2);
  // A run with a frame that could not be recorded makes no reference: the
  // title and the two frames' lines wait in the .partial file.
  EXPECT_FALSE(FileExists(dir.File("new.misr")));
  // An empty prefix selects every line: one title and two frames.
  EXPECT_EQ(LinesStartingWith(ReadFile(dir.File("new.misr.partial")), "").size(), 3u);

  // Both references hold the lines of Set(0) and Set(2) only. The kind is given outright, as the
  // second path ends in .partial and not in .misr.
  for (const std::string &reference : {ref, dir.File("new.misr.partial")}) {
    const JsonRun check =
        RunWithJson(dir, {"check", "--kind", "misr", "--ref", reference, dir.File("dump.bin")});
    EXPECT_EQ(check.run.status, kExitFailed);
    // The last match shows that the unsupported frame used up no reference set: Set(2) is still
    // next when its frame arrives.
    EXPECT_EQ(check.verdicts, (std::vector<std::string>{"match", "unsupported", "match"}));
  }
}

// Each refusal must give exactly one error line and leave no reference behind.
TEST(CliMisrTest, BadMisrInput) {
  TempDir dir;
  // Two whole payloads and 10 stray bytes: 2 * 800 + 10 = 1610, the size named in the last case.
  // The first three cases use this dump too, so their single error line shows that a bad option is
  // reported ahead of the bad length.
  WriteFile(dir.File("dump.bin"), Dump({Set(0), Set(1)}) + std::string(10, '\0'));
  const std::string ref = dir.File("ref.misr");
  const struct {
    std::vector<std::string> args;
    std::string fragment;
  } kCases[] = {
      {{"record", "-o", ref, "--payload-size", "799", dir.File("dump.bin")},
       "--payload-size 799 is less than the 800 bytes of a MISR payload"},
      {{"record", "-o", ref, "--payload-size", "big", dir.File("dump.bin")},
       "--payload-size must be a number of bytes"},
      {{"record", "-o", ref, "--size", "176x144", dir.File("dump.bin")}, "describe CRC input"},
      {{"record", "-o", ref, dir.File("dump.bin")},
       "is 1610 bytes: 2 frames of 800 bytes and a partial frame of 10 bytes"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult run = RunFramesig(c.args);
    EXPECT_EQ(run.status, kExitError);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    // The folder and ref are shared by the cases, so a file made by one would show up in the
    // following ones too.
    EXPECT_FALSE(FileExists(ref));
  }
  // A whole dump this time, so that the only thing left to fail is the write.
  WriteFile(dir.File("good.bin"), Dump({Set(0)}));
  // On Linux /dev/full opens normally and refuses each write with "No space left on device", so
  // the error comes up while recording and not when the output is opened. The path has no ending
  // to tell the format, and --kind names it.
  const RunResult full =
      RunFramesig({"record", "-o", "/dev/full", "--kind", "misr", dir.File("good.bin")});
  EXPECT_EQ(full.status, kExitError);
  EXPECT_EQ(full.ErrLines(),
            std::vector<std::string>{"framesig: cannot write /dev/full (No space left on device) "
                                     "at frame 0; everything recorded before it is kept"});
}

}  // namespace
}  // namespace framesig_test
