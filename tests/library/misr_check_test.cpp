// The MISR frame check through ops.checkFrame: recording, checking in both
// modes, the reorder and duplicate classification, and every status.
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "misr_fixtures.h"

namespace {

using framesig_test::kDebug;
using framesig_test::kError;
using framesig_test::kInfo;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::MisrBuffer;
using framesig_test::MisrFrame;
using framesig_test::MisrLine;
using framesig_test::MisrPayload;
using framesig_test::MisrReference;
using framesig_test::ReadFile;
using framesig_test::WriteFile;

using Log = std::vector<LogLine>;

// The high digit names the frame and the low digit the slot: 1 to 4 stand for DPB luma, DPB
// chroma, OPB luma and OPB chroma. A value such as b3 in a message or a recorded line is therefore
// the OPB luma of B.
const MisrBuffer A = {0xa1, 0xa2, 0xa3, 0xa4};
const MisrBuffer B = {0xb1, 0xb2, 0xb3, 0xb4};
const MisrBuffer C = {0xc1, 0xc2, 0xc3, 0xc4};
const MisrBuffer D = {0xd1, 0xd2, 0xd3, 0xd4};

// Whatever is not passed in keeps MisrFrame's defaults, which the recorded lines show as 352 by
// 288 with depths 8, 8.
VideoMISRPayload Payload(const std::vector<MisrBuffer> &first,
                         const std::vector<MisrBuffer> &second = {}, uint32_t pictureFlags = 0) {
  MisrFrame frame;
  frame.first = first;
  frame.second = second;
  frame.pictureFlags = pictureFlags;
  return MisrPayload(frame);
}

// The one-character marks and the match and skip messages are info lines, while kSetFound is a
// debug line. Which of them a test may expect thus depends on the log mask it sets.
const LogLine kPassed = Line(kInfo, ".");
const LogLine kFailed = Line(kInfo, "*");
const LogLine kMatchFound = Line(kInfo, "MISR Match Found!!");
const LogLine kSkipped = Line(kInfo, "Skip MISR check!!");
const LogLine kSetFound = Line(kDebug, "MISR Set Found in Ref MISR File");

// Expected only from handles that record; a check against a reference logs no such line.
LogLine FrameNum(int number) {
  return Line(kInfo, "VideoCRCCheckerCheckMISR: FrameNum = " + std::to_string(number));
}

class CheckTest : public framesig_test::MisrHandleTest {};

// ---------------------------------------------------------------------------
// Recording.

TEST_F(CheckTest, RecordingNumbersTheFramesAndAppendsTheirSets) {
  BindOutput();
  VideoMISRPayload payloads[3] = {
      Payload({A}), Payload({A, B}, {C, D}),  // two fields: second-field lines after each buffer
      Payload({B}, {C}, 1),                   // pictureFlags bit 0: no second-field lines
  };
  // These are codes, not bit counts. The call replaces them before it writes, which is why all
  // four lines of frame 1 end in 10, 9 while frames 0 and 2 end in 8, 8.
  payloads[1].record.bitDepthY = VIDEO_MISR_BITDEPTH_10;
  payloads[1].record.bitDepthC = VIDEO_MISR_BITDEPTH_9;
  Log expected;
  for (int i = 0; i < 3; ++i) {
    int32_t match;
    EXPECT_EQ(Check(&payloads[i], &match), VIDEO_CRC_OK);
    EXPECT_EQ(match, 1);
    // The number is stamped into the caller's own payload, so a payload is changed by being
    // recorded.
    EXPECT_EQ(payloads[i].record.frameNum, static_cast<uint32_t>(i));
    expected.insert(expected.end(), {FrameNum(i), kMatchFound, kPassed});
  }
  EXPECT_EQ(LogLines(), expected);
  // misrFrameNum already holds the number for the next frame. frameCount stays at 0 because it
  // advances only in sequential checks.
  EXPECT_EQ(handle_.misrFrameNum, 3u);
  EXPECT_EQ(handle_.frameCount, 0u);
  // prevRecord has to equal the record after stamping and depth conversion. The comparison covers
  // the whole struct, so unused buffer slots have to agree too.
  EXPECT_EQ(memcmp(&handle_.prevRecord, &payloads[2].record, sizeof(VideoMISRRecord)), 0);
  // Each frame is on disc when its call returns, before Destroy.
  EXPECT_EQ(Output(),
            std::string(framesig_test::kMisrTitle) +
                "0, 000000a1, 000000a2, 000000a3, 000000a4, 352, 288, 352, 288, 0, 0, 8, 8\n"
                "1, 000000a1, 000000a2, 000000a3, 000000a4, 352, 288, 352, 288, 0, 0, 10, 9\n"
                "1, 000000c1, 000000c2, 000000c3, 000000c4, 352, 288, 352, 288, 0, 0, 10, 9\n"
                "1, 000000b1, 000000b2, 000000b3, 000000b4, 352, 288, 352, 288, 0, 0, 10, 9\n"
                "1, 000000d1, 000000d2, 000000d3, 000000d4, 352, 288, 352, 288, 0, 0, 10, 9\n"
                "2, 000000b1, 000000b2, 000000b3, 000000b4, 352, 288, 352, 288, 0, 0, 8, 8\n");
}

TEST_F(CheckTest, RecordingWithSkipCheckSaysSoAndStillRecords) {
  BindOutput();
  // While recording, skipCheck only swaps the match message for the skip message: the match flag
  // is still 1 and the line is still written.
  handle_.skipCheck = 1;
  VideoMISRPayload payload = Payload({A});
  int32_t match;
  EXPECT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(LogLines(), (Log{FrameNum(0), kSkipped, kPassed}));
  EXPECT_EQ(Output(), MisrReference({MisrLine(0, A)}));
}

TEST_F(CheckTest, RecordingTurnsBitDepthCodesIntoBitsInThePayload) {
  struct Case {
    uint32_t codeY, codeC;
    uint32_t bitsY, bitsC;
  };
  // Codes 0, 1 and 2 become 8, 9 and 10 bits. The other codes tried, 3, 7 and the largest value,
  // all become 3, the figure for any other depth.
  for (const Case c : {Case{0, 2, 8, 10}, Case{1, 3, 9, 3}, Case{7, 0xFFFFFFFF, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.codeY << " " << c.codeC);
    BindOutput();
    VideoMISRPayload payload = Payload({A});
    payload.record.bitDepthY = c.codeY;
    payload.record.bitDepthC = c.codeC;
    int32_t match;
    ASSERT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
    EXPECT_EQ(payload.record.bitDepthY, c.bitsY);
    EXPECT_EQ(payload.record.bitDepthC, c.bitsC);
    EXPECT_EQ(handle_.prevRecord.bitDepthY, c.bitsY);
    // The converted payload given again is converted again: bits are no codes.
    ASSERT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
    const std::string depths = ", " + std::to_string(c.bitsY) + ", " + std::to_string(c.bitsC);
    EXPECT_EQ(Output(), MisrReference({"0, 000000a1, 000000a2, 000000a3, 000000a4, 352, 288, 352, "
                                       "288, 0, 0" +
                                           depths,
                                       "1, 000000a1, 000000a2, 000000a3, 000000a4, 352, 288, 352, "
                                       "288, 0, 0, 3, 3"}));
    // Each row expects its lines to be numbered 0 and 1, so the handle is closed here and bound
    // anew for the next row.
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(CheckTest, RecordingAnUnsupportedVersionWritesTheRecordAsSupplied) {
  BindOutput();
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG);
  VideoMISRPayload payload = Payload({A});
  // The upper 16 bits are the major version and the lower 16 the minor one, hence "2.0" in the
  // message below.
  payload.version = 0x00020000;
  payload.record.fields[0].dpbLuma[0] = 0x77;  // as the client left it, not parsed
  int32_t match;
  // The last argument is the value match holds before the call. Starting from 1 shows that the 0
  // expected below was written by the call and not left over.
  EXPECT_EQ(Check(&payload, &match, 1), VIDEO_CRC_ERR_MISR_VERSION);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(LogLines(),
            (Log{Line(kDebug, "Not supported MISR version 2.0\n"), FrameNum(0), kFailed}));
  // The error does not stop the recording: the frame still takes number 0 and gets its line. The
  // buffers are left unparsed, so 77 appears instead of a1, yet the depth code is still turned
  // into 8 bits.
  EXPECT_EQ(Output(), MisrReference({"0, 00000077, 00000000, 00000000, 00000000, 352, 288, 352, "
                                     "288, 0, 0, 8, 8"}));
  EXPECT_EQ(handle_.misrFrameNum, 1u);
}

TEST_F(CheckTest, AFrameWithoutBuffersTakesANumberButWritesNoLine) {
  BindOutput();
  VideoMISRPayload none = Payload({});
  VideoMISRPayload one = Payload({A});
  int32_t match;
  // The empty frame uses up number 0, so the first line in the file starts with 1. A gap in the
  // numbers of a reference is therefore possible.
  EXPECT_EQ(Check(&none, &match), VIDEO_CRC_OK);
  EXPECT_EQ(Check(&one, &match), VIDEO_CRC_OK);
  EXPECT_EQ(Output(), MisrReference({MisrLine(1, A)}));
}

TEST_F(CheckTest, ARecordedFrameThatCannotBeWrittenFails) {
  // /dev/full can be opened like a normal file but fails each write with ENOSPC. Where the device
  // is missing there is no such failure to provoke, so the test is skipped.
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "/dev/full is not available to make writes fail";
  }
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 1, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  // Directory and name together give /dev/full. Configuring succeeds because only writing fails,
  // and the error has to surface inside the check call, which means the call cannot leave the line
  // sitting in a buffer.
  snprintf(handle_.fileName, sizeof handle_.fileName, "full");
  snprintf(handle_.outputDir, sizeof handle_.outputDir, "/dev/");
  ASSERT_EQ(handle_.ops.configure(&handle_, ""), VIDEO_CRC_OK);
  // Drops whatever init and configure logged, so the comparison below sees the lines of the check
  // alone.
  framesig_test::ClearLog();
  VideoMISRPayload payload = Payload({A});
  int32_t match;
  EXPECT_EQ(Check(&payload, &match, 1), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(
      LogLines(),
      (Log{FrameNum(0), Line(kError, "Unable to write CRC file full (No space left on device)"),
           kFailed}));
}

TEST_F(CheckTest, FrameNumbersStopAtTheLargestValue) {
  BindOutput();
  // One below the maximum: the three frames get 0xFFFFFFFE, 0xFFFFFFFF and 0xFFFFFFFF again,
  // because the counter stays at its top value instead of wrapping to 0.
  handle_.misrFrameNum = 0xFFFFFFFEu;
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    VideoMISRPayload payload = Payload({A});
    int32_t match;
    ASSERT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
  }
  EXPECT_EQ(handle_.misrFrameNum, 0xFFFFFFFFu);
  const std::string rest =
      ", 000000a1, 000000a2, 000000a3, 000000a4, 352, 288, 352, 288, 0, 0, 8, 8";
  // The file shows frame numbers as signed integers, so the two largest values read -2 and -1.
  EXPECT_EQ(Output(), MisrReference({"-2" + rest, "-1" + rest, "-1" + rest}));
}

// ---------------------------------------------------------------------------
// Round trips: what the library records checks back clean.

MisrBuffer Sig(uint32_t n) {
  // Sig(2) gives 0x200001 to 0x200004. Different n give different values in every slot, so a set
  // in the round-trip reference cannot be mistaken for that of another Sig number.
  return {n << 20 | 1, n << 20 | 2, n << 20 | 3, n << 20 | 4};
}

struct RoundTripCase {
  const char *name;
  std::vector<MisrBuffer> first;
  std::vector<MisrBuffer> second;
  uint32_t pictureFlags;
  uint32_t pixelFormat;
  // Given as codes, as a client would supply them, not as bits.
  uint32_t bitDepthY, bitDepthC;
  // The search takes a set's lines as consecutive buffers, so it does not
  // find a set of several buffers with second-field lines in between.
  bool searchable;
};

// Builds a new payload on each call. Recording stamps a frame number and converts the depths in
// place, so a payload that has been recorded cannot serve again for the checking pass.
VideoMISRPayload Payload(const RoundTripCase &c) {
  MisrFrame frame;
  frame.first = c.first;
  frame.second = c.second;
  frame.pictureFlags = c.pictureFlags;
  frame.pixelFormat = c.pixelFormat;
  frame.bitDepthY = c.bitDepthY;
  frame.bitDepthC = c.bitDepthC;
  return MisrPayload(frame);
}

constexpr uint32_t kNv12 = VIDEO_MISR_PIXEL_FORMAT_NV12;
constexpr uint32_t kYv12 = 0x32315659u;

// The order counts: all cases go into one file, and the sequential pass consumes their sets in
// this order. Their first DPB luma values differ, which lets the search tell the sets apart.
// Two-field cases with several buffers are searchable only where no second-field lines are
// recorded: with flags 1, 2, 3 or 0x10, or when the second field's first buffer has zero DPB luma
// or chroma.
const std::vector<RoundTripCase> kRoundTrips = {
    {"OneBuffer", {Sig(1)}, {}, 0, kNv12, 0, 0, true},
    {"FourBuffers", {Sig(2), Sig(3), Sig(4), Sig(5)}, {}, 0, kNv12, 0, 0, true},
    {"EightBuffers", std::vector<MisrBuffer>(8, Sig(6)), {}, 0, kNv12, 0, 0, true},
    {"TwoFieldsOneBuffer", {Sig(7)}, {Sig(8)}, 0, kNv12, 0, 0, true},
    {"TwoFieldsThreeBuffers",
     {Sig(9), Sig(10), Sig(11)},
     {Sig(12), Sig(13), Sig(14)},
     0,
     kNv12,
     0,
     0,
     false},
    {"TwoFieldsFlag1", {Sig(15), Sig(16)}, {Sig(17), Sig(18)}, 1, kNv12, 0, 0, true},
    {"TwoFieldsFlag2", {Sig(19), Sig(20)}, {Sig(21), Sig(22)}, 2, kNv12, 0, 0, true},
    {"TwoFieldsFlag3", {Sig(23), Sig(24)}, {Sig(25), Sig(26)}, 3, kNv12, 0, 0, true},
    {"TwoFieldsSingleBuffer",
     {Sig(27), Sig(28), Sig(29)},
     {Sig(30), Sig(31), Sig(32)},
     0x10,
     kNv12,
     0,
     0,
     true},
    {"SingleBufferFlags30", {Sig(33), Sig(34)}, {}, 0x30, kNv12, 0, 0, true},
    {"NotNv12", {Sig(35), Sig(36)}, {}, 0, kYv12, 0, 0, true},
    {"SecondFieldLumaOnly",
     {Sig(37), Sig(38)},
     {{0x39, 0, 0x39, 0x39}, Sig(40)},
     0,
     kNv12,
     0,
     0,
     true},
    {"SecondFieldChromaOnly",
     {Sig(41), Sig(42)},
     {{0, 0x43, 0x43, 0x43}, Sig(44)},
     0,
     kNv12,
     0,
     0,
     true},
    {"BitDepthCodes1And2", {Sig(45)}, {}, 0, kNv12, 1, 2, true},
    {"BitDepthCode3", {Sig(46)}, {}, 0, kNv12, 3, 3, true},
    {"BitDepthCodes7And9", {Sig(47)}, {}, 0, kNv12, 7, 9, true},
};

TEST_F(CheckTest, RecordedReferencesCheckBackInBothModes) {
  BindOutput();
  for (const RoundTripCase &c : kRoundTrips) {
    VideoMISRPayload payload = Payload(c);
    int32_t match;
    ASSERT_EQ(Check(&payload, &match), VIDEO_CRC_OK) << c.name;
  }
  // One file holds the sets of all the cases and serves both modes below.
  const std::string recorded = Output();
  VideoCRCCheckerDestroy(&handle_);

  for (int32_t mode : {VIDEO_CRC_CHECK_SEQUENTIAL, VIDEO_CRC_CHECK_SEARCH}) {
    BindReference(recorded, mode);
    for (const RoundTripCase &c : kRoundTrips) {
      VideoMISRPayload payload = Payload(c);
      int32_t match;
      const int32_t status = Check(&payload, &match);
      // Only the TwoFieldsThreeBuffers case fails, and only when searching: no set fits, so the
      // call reports the end of the reference. The cases after it still pass, so a failed search
      // does not hinder the following ones.
      const bool clean = mode == VIDEO_CRC_CHECK_SEQUENTIAL || c.searchable;
      EXPECT_EQ(status, clean ? VIDEO_CRC_OK : VIDEO_CRC_ERR_REF_END) << c.name << " mode " << mode;
      EXPECT_EQ(match, clean ? 1 : 0) << c.name << " mode " << mode;
    }
    // Only sequential checks count frames; a search leaves the counter at 0.
    EXPECT_EQ(handle_.frameCount, mode == VIDEO_CRC_CHECK_SEQUENTIAL ? kRoundTrips.size() : 0u);
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(CheckTest, AHandWrittenReferenceInOtherFormsChecksClean) {
  // The lines vary tabs, spaces, upper and lower case, 0x prefixes, line ends and a missing final
  // newline. Those for B and C also carry depths 10 and 3, while the payloads keep the default
  // depth. The frames still pass, so the depth columns take no part in the comparison.
  BindReference(std::string(framesig_test::kMisrTitle) +
                "0,\tA1,\tA2,\tA3,\tA4,\t352,\t288,\t352,\t288,\t0,\t0,\t8,\t8\r\n"
                "1, 0x000000B1, b2, 0XB3, B4, 352, 288, 352, 288, 0, 0, 10, 10\r\n"
                "  2,c1,c2,c3,c4,352,288,352,288,0,0,3,3\n"
                "3, D1, D2, D3, D4, 352, 288, 352, 288, 0, 0, 8, 8");
  for (const MisrBuffer &b : {A, B, C, D}) {
    VideoMISRPayload payload = Payload({b});
    int32_t match;
    EXPECT_EQ(Check(&payload, &match), VIDEO_CRC_OK) << std::hex << b.dpbLuma;
  }
}

TEST_F(CheckTest, ALongFirstLineIsSkippedOnlyUpToIts255thCharacter) {
  // The first line's 256th character starts what the readers meet first.
  const std::string title(255, 'T');
  // The title and the set of frame 0 share one physical line. If the reader skipped up to the
  // newline instead, A's set would be lost and the first check would meet B.
  BindReference(title + MisrLine(0, A) + "\n" + MisrLine(1, B) + "\n");
  VideoMISRPayload first = Payload({A});
  VideoMISRPayload second = Payload({B});
  int32_t match;
  EXPECT_EQ(Check(&first, &match), VIDEO_CRC_OK);
  EXPECT_EQ(Check(&second, &match), VIDEO_CRC_OK);
}

TEST_F(CheckTest, ATruncatedLastSetEndsTheReference) {
  // Frame 1 has a single line, but the second payload brings two buffers and so needs two. The
  // call runs into the end of the file, and the frame fails although C itself agrees.
  BindReference(MisrReference({MisrLine(0, A), MisrLine(0, B), MisrLine(1, C)}));
  VideoMISRPayload first = Payload({A, B});
  VideoMISRPayload second = Payload({C, D});
  int32_t match;
  EXPECT_EQ(Check(&first, &match), VIDEO_CRC_OK);
  framesig_test::ClearLog();
  EXPECT_EQ(Check(&second, &match, 1), VIDEO_CRC_ERR_REF_END);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(LogLines(), Log{kFailed});
}

// ---------------------------------------------------------------------------
// Checking: the outcomes and their messages, under info and debug.

struct OutcomeCase {
  const char *name;
  std::vector<std::string> reference;
  int32_t mode;
  std::vector<MisrBuffer> before;  // frames checked first, one buffer each
  std::vector<MisrBuffer> frame;   // the frame under test
  // Written as numbers: 0 is success, 5 the end of the reference, 8 a reorder, 14 a duplicate and
  // 16 a mismatch.
  int32_t status;
  int32_t match;  // after the call; the client's variable starts as 1
  Log log;        // after the parse's own message
  uint32_t frameCount;
};

// The 5 is the frame number that OutcomeTest puts into the payload. Both values are hexadecimal
// without leading zeros.
LogLine Mismatch(const char *ref, const char *fw) {
  return Line(kError, std::string("!! MISR Mismatch Field DPBLuma FW FrameNo 5 Ref ") + ref +
                          " FW " + fw + "  !!");
}

// This covers frames with one buffer, hence only index 0. The listing gives the DPB luma even when
// another slot differs, as in SearchFoundButDifferent, where it reads b1 against b1.
LogLine Listing(const char *ref, const char *fw) {
  return Line(kError, std::string("DPBLuma  [0]  Ref:") + ref + "   FW:" + fw);
}

// Logged in both modes, sequential as well as search. A frame without buffers shows 0 as its luma.
LogLine Searching(const char *luma) {
  return Line(kDebug, std::string("Searching in file for ") + luma);
}

class OutcomeTest : public framesig_test::MisrHandleTest,
                    public ::testing::WithParamInterface<OutcomeCase> {};

// The frames in before only move the handle to its starting state and have to pass. The mask is
// set and the log cleared after them, so the expected log holds just the lines of the frame under
// test.
TEST_P(OutcomeTest, StatusMatchFlagAndMessages) {
  const OutcomeCase &c = GetParam();
  BindReference(MisrReference(c.reference), c.mode);
  for (const MisrBuffer &b : c.before) {
    VideoMISRPayload payload = Payload({b});
    int32_t match;
    ASSERT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
  }
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG);
  framesig_test::ClearLog();
  VideoMISRPayload payload = Payload(c.frame);
  // Unlike recording, a check leaves the client's frame number alone; the 5 turns up in the
  // mismatch messages.
  payload.record.frameNum = 5;
  int32_t match;
  EXPECT_EQ(Check(&payload, &match, 1), c.status);
  EXPECT_EQ(match, c.match);
  Log expected = {Line(kDebug, "Parsed MISR Payload\n")};
  expected.insert(expected.end(), c.log.begin(), c.log.end());
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(handle_.frameCount, c.frameCount);
  // After a duplicate prevRecord holds a reference set instead of the payload's record;
  // ADuplicateLeavesTheLastReferenceSetInPrevRecord checks that case.
  if (c.status != VIDEO_CRC_ERR_DUPLICATE) {
    EXPECT_EQ(memcmp(&handle_.prevRecord, &payload.record, sizeof payload.record), 0);
  }
}

const std::string kA0 = MisrLine(0, A);
const std::string kB1 = MisrLine(1, B);
// kB1 and kB2 have the same signatures under different frame numbers. They still count as equal
// sets, which is what makes the Duplicate case below.
const std::string kB2 = MisrLine(2, B);
const std::string kC2 = MisrLine(2, C);

// A sequential check compares the frame with the set at the position and, if they differ, with the
// next one. If that differs too, the result is 16. If it agrees, the set after it decides: B
// against A, B, C is a reorder (8), B against A, B, B a duplicate (14). Each sequential call adds
// one to frameCount, even when it fails. A search goes by the DPB luma of the first buffer and
// then compares the whole set, so one differing slot still gives 16.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"SequentialMatch",
                    {kA0, kB1},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {},
                    {A},
                    0,
                    1,
                    Log{Searching("a1"), kMatchFound, kPassed},
                    1},
        OutcomeCase{"SequentialMatchSecondFrame",
                    {kA0, kB1},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {A},
                    {B},
                    0,
                    1,
                    Log{Searching("b1"), kMatchFound, kPassed},
                    2},
        // Differs from the set at the position and from the one after it.
        OutcomeCase{"SequentialMismatch",
                    {kA0, kB1, kC2},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {},
                    {D},
                    16,
                    0,
                    Log{Searching("d1"), Mismatch("a1", "d1"), Listing("a1", "d1"),
                        Mismatch("b1", "d1"), Listing("b1", "d1"), kFailed},
                    1},
        // Agrees with the following set, which stands only once.
        OutcomeCase{"Reorder",
                    {kA0, kB1, kC2},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {},
                    {B},
                    8,
                    0,
                    Log{Searching("b1"), Mismatch("a1", "b1"), Listing("a1", "b1"), kSetFound,
                        Mismatch("c1", "b1"), Listing("c1", "b1"),
                        Line(kDebug, "\nDisplay Reorder issue. Current Frm: 1"), kFailed},
                    1},
        // Agrees with the following set, which stands twice in a row: a
        // duplicate, which clears the match flag and shows no mark.
        OutcomeCase{"Duplicate",
                    {kA0, kB1, kB2},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {},
                    {B},
                    14,
                    0,
                    Log{Searching("b1"), Mismatch("a1", "b1"), Listing("a1", "b1"), kSetFound,
                        Line(kDebug, "\nDuplicate MISR count 2")},
                    1},
        OutcomeCase{"SequentialReferenceEnd",
                    {kA0},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {A},
                    {A},
                    5,
                    0,
                    Log{Searching("a1"), kFailed},
                    2},
        OutcomeCase{"SequentialNoBuffers",
                    {kA0, kB1},
                    VIDEO_CRC_CHECK_SEQUENTIAL,
                    {},
                    {},
                    3,
                    0,
                    Log{Searching("0"), kFailed},
                    1},
        OutcomeCase{"SearchFound",
                    {kA0, kB1, kC2},
                    VIDEO_CRC_CHECK_SEARCH,
                    {},
                    {C},
                    0,
                    1,
                    Log{Searching("c1"), kSetFound, kMatchFound, kPassed},
                    0},
        OutcomeCase{"SearchFoundTwice",
                    {kA0, kB1, kC2},
                    VIDEO_CRC_CHECK_SEARCH,
                    {C},
                    {C},
                    0,
                    1,
                    Log{Searching("c1"), kSetFound, kMatchFound, kPassed},
                    0},
        // No classification in search mode.
        OutcomeCase{"SearchNotPresent",
                    {kA0, kB1},
                    VIDEO_CRC_CHECK_SEARCH,
                    {},
                    {D},
                    5,
                    0,
                    Log{Searching("d1"), kFailed},
                    0},
        OutcomeCase{
            "SearchFoundButDifferent",
            {kA0, "1, 000000b1, 000000b2, 000000ff, 000000b4, 352, 288, 352, 288, 0, 0, 8, 8"},
            5,  // any nonzero mode searches
            {},
            {B},
            16,
            0,
            Log{Searching("b1"), kSetFound,
                Line(kError, "!! MISR Mismatch Field OPBLuma FW FrameNo 5 Ref ff FW b3  !!"),
                Listing("b1", "b1"), kFailed},
            0},
        OutcomeCase{"SearchNoBuffers",
                    {kA0},
                    VIDEO_CRC_CHECK_SEARCH,
                    {},
                    {},
                    3,
                    0,
                    Log{Searching("0"), kSetFound, kFailed},
                    0}),
    [](const ::testing::TestParamInfo<OutcomeCase> &param) { return param.param.name; });

TEST_F(CheckTest, ADuplicateLeavesTheLastReferenceSetInPrevRecord) {
  std::string second = MisrLine(2, B);
  // Gives the second B set depths of its own, so that prevRecord can be traced to it and not to
  // the first set or the payload. The text "8, 8" occurs only in the depth columns, since each 288
  // is followed by 352 or 0.
  second.replace(second.find("8, 8"), 4, "10, 3");
  BindReference(MisrReference({MisrLine(0, A), MisrLine(1, B), second, MisrLine(3, C)}));
  VideoMISRPayload payload = Payload({B});
  int32_t match;
  ASSERT_EQ(Check(&payload, &match, 1), VIDEO_CRC_ERR_DUPLICATE);
  EXPECT_EQ(match, 0);
  // Counts the equal sets standing in a row, including the first, so two B sets give 2.
  EXPECT_EQ(handle_.duplicateCount, 2u);
  // Starts from zero because the comparison covers the whole record, unused slots included.
  VideoMISRRecord expected = {};
  expected.frameNum = 2;
  expected.width = expected.cropWidth = 352;
  expected.height = expected.cropHeight = 288;
  // Depths read from a reference go back to codes: 10 bits becomes the code for 10, and 3 the code
  // for other depths.
  expected.bitDepthY = VIDEO_MISR_BITDEPTH_10;
  expected.bitDepthC = VIDEO_MISR_BITDEPTH_OTHER;
  expected.fields[0] = {1, {0xb1}, {0xb2}, {0xb3}, {0xb4}};
  EXPECT_EQ(memcmp(&handle_.prevRecord, &expected, sizeof expected), 0);
  // The previous MISR is the DPB luma of the first buffer in prevRecord.
  EXPECT_EQ(VideoCRCCheckerGetPrevMISR(&handle_), 0xb1u);
  // The position is after the second equal set: the next frame meets C.
  VideoMISRPayload next = Payload({C});
  EXPECT_EQ(Check(&next, &match), VIDEO_CRC_OK);
}

TEST_F(CheckTest, ASequentialFailureConsumesTheSetAndTheLookAhead) {
  BindReference(MisrReference({MisrLine(0, A), MisrLine(1, B), MisrLine(2, C)}));
  VideoMISRPayload wrong = Payload({D});
  VideoMISRPayload third = Payload({C});
  int32_t match;
  // D is compared with A and then, as look-ahead, with B. Both sets are used up, so the next frame
  // meets C and passes; B never gets a frame of its own.
  EXPECT_EQ(Check(&wrong, &match), VIDEO_CRC_ERR_MISR_MISMATCH);
  EXPECT_EQ(Check(&third, &match), VIDEO_CRC_OK);
}

TEST_F(CheckTest, AnUnsupportedVersionIsComparedAsSupplied) {
  BindReference(MisrReference({MisrLine(0, A)}));
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG);
  VideoMISRPayload payload = Payload({A});
  payload.version = 0x00020000;
  // The record as the client supplied it equals the reference set.
  payload.record.fields[0].dpbLuma[0] = A.dpbLuma;
  payload.record.fields[0].dpbChroma[0] = A.dpbChroma;
  payload.record.fields[0].opbLuma[0] = A.opbLuma;
  payload.record.fields[0].opbChroma[0] = A.opbChroma;
  int32_t match;
  // While checking against a file, the unsupported version is no error by itself: the comparison
  // decides alone. Recording the same version returns an error, as does checking without a file.
  EXPECT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(LogLines(), (Log{Line(kDebug, "Not supported MISR version 2.0\n"), Searching("a1"),
                             kMatchFound, kPassed}));
}

TEST_F(CheckTest, WithoutAFileNothingIsCompared) {
  struct Case {
    uint32_t skipCheck;
    uint32_t version;
    int32_t status;
    Log log;
  };
  // The version decides first: an unsupported one gives 18 and the failure mark whatever skipCheck
  // says. With the supported version the frame passes, and skipCheck only selects the message.
  for (const Case &c : {Case{1, VIDEO_MISR_PAYLOAD_VERSION, 0, {kSkipped, kPassed}},
                        Case{0, VIDEO_MISR_PAYLOAD_VERSION, 0, {kMatchFound, kPassed}},
                        Case{1, 0x00010001, 18, {kFailed}}, Case{0, 0x00030000, 18, {kFailed}}}) {
    ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
    handle_.skipCheck = c.skipCheck;
    snprintf(handle_.fileName, sizeof handle_.fileName, "absent.misr");
    handle_.ops.configure(&handle_, dir_.path().c_str());
    // Makes sure the named file really is absent, since all four rows depend on there being no
    // reference open.
    ASSERT_EQ(handle_.file, nullptr);
    framesig_test::ClearLog();
    VideoMISRPayload payload = Payload({A});
    payload.version = c.version;
    int32_t match;
    EXPECT_EQ(Check(&payload, &match), c.status);
    EXPECT_EQ(match, c.status == 0 ? 1 : 0);
    EXPECT_EQ(LogLines(), c.log);
    EXPECT_EQ(handle_.frameCount, 0u);
    // After an unsupported version the payload was not parsed, so the previous MISR reads 0
    // instead of A's DPB luma.
    EXPECT_EQ(VideoCRCCheckerGetPrevMISR(&handle_), c.status == 0 ? A.dpbLuma : 0u);
  }
}

// ---------------------------------------------------------------------------
// Buffer counts above eight.

TEST_F(CheckTest, AFirstFieldCountAboveEightIsRefusedBeforeAnything) {
  const std::string reference = MisrReference({MisrLine(0, A)});
  for (uint32_t generate : {1u, 0u}) {
    for (uint32_t count : {9u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(::testing::Message() << "generate " << generate << " count " << count);
      if (generate != 0) {
        BindOutput();
      } else {
        BindReference(reference);
      }
      VideoMISRPayload payload = Payload({A});
      payload.record.fields[0].bufferCount = count;
      // Copied after the count is changed, so the comparison below shows that the call itself left
      // the payload untouched.
      const VideoMISRPayload before = payload;
      int32_t match;
      EXPECT_EQ(Check(&payload, &match, 1), VIDEO_CRC_ERR_BAD_PARAM);
      EXPECT_EQ(match, 0);
      // The count is printed as an unsigned number, so the second value reads 4294967295.
      EXPECT_EQ(LogLines(), (Log{Line(kError, "Unsupported MISR buffer count " +
                                                  std::to_string(count) + " (at most 8)"),
                                 kFailed}));
      EXPECT_EQ(memcmp(&payload, &before, sizeof payload), 0) << "not parsed, not stamped";
      EXPECT_EQ(handle_.misrFrameNum, 0u);
      EXPECT_EQ(handle_.frameCount, 0u);
      EXPECT_EQ(VideoCRCCheckerGetPrevMISR(&handle_), 0u);
      if (generate != 0) {
        VideoCRCCheckerDestroy(&handle_);
        // Read after the handle is closed, so lines written out only on closing would show up as
        // well.
        EXPECT_EQ(Output(), framesig_test::kMisrTitle) << "nothing written";
      } else {
        // Nothing was read: the next frame still meets the first set.
        VideoMISRPayload next = Payload({A});
        EXPECT_EQ(Check(&next, &match), VIDEO_CRC_OK);
        VideoCRCCheckerDestroy(&handle_);
      }
      framesig_test::ClearLog();
    }
  }
}

TEST_F(CheckTest, ASecondFieldCountAboveEightIsTakenAsEight) {
  for (uint32_t count : {9u, 100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    // Lines alternate between the fields: the first buffer of each field, then the second of each,
    // which gives A, C, B, D.
    BindReference(MisrReference({MisrLine(0, A), MisrLine(0, C), MisrLine(0, B), MisrLine(0, D)}));
    VideoMISRPayload payload = Payload({A, B}, {C, D});
    // In contrast to the first field, an excessive count here is not refused. The set still takes
    // four lines, a pair for each of the two first-field buffers.
    payload.record.fields[1].bufferCount = count;
    int32_t match;
    EXPECT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
    EXPECT_EQ(match, 1);
    VideoCRCCheckerDestroy(&handle_);
  }
}

// ---------------------------------------------------------------------------
// The log mask never changes what a check does.

struct MaskRun {
  // Holds the four recording statuses followed by the four checking statuses, whereas matches
  // covers the checking calls only.
  std::vector<int32_t> statuses;
  std::vector<int32_t> matches;
  uint32_t frameCount = 0;
  std::string recorded;
};

class MaskTest : public framesig_test::MisrHandleTest {
 protected:
  // Records A, B, B, C, then checks B (a duplicate), C, D and A (the end).
  MaskRun RunUnder(uint32_t mask) {
    MaskRun run;
    BindOutput();
    VideoCRCCheckerSetLogMask(static_cast<int32_t>(mask));
    for (const MisrBuffer &b : {A, B, B, C}) {
      VideoMISRPayload payload = Payload({b});
      int32_t match;
      run.statuses.push_back(Check(&payload, &match));
    }
    run.recorded = Output();
    VideoCRCCheckerDestroy(&handle_);
    BindReference(run.recorded);
    VideoCRCCheckerSetLogMask(static_cast<int32_t>(mask));
    for (const MisrBuffer &b : {B, C, D, A}) {
      VideoMISRPayload payload = Payload({b});
      int32_t match;
      // The flag starts as 7, which is neither outcome, so a call that failed to set it would be
      // noticed.
      run.statuses.push_back(Check(&payload, &match, 7));
      run.matches.push_back(match);
    }
    run.frameCount = handle_.frameCount;
    VideoCRCCheckerDestroy(&handle_);
    return run;
  }
};

TEST_F(MaskTest, StatusesFlagsCountersAndFilesAreTheSameUnderEveryMask) {
  const MaskRun quiet = RunUnder(0);
  const MaskRun loud = RunUnder(0xF);
  EXPECT_EQ(quiet.statuses, loud.statuses);
  EXPECT_EQ(quiet.matches, loud.matches);
  EXPECT_EQ(quiet.frameCount, loud.frameCount);
  EXPECT_EQ(quiet.recorded, loud.recorded);
  // The file holds A, B, B, C. Checking B differs from A and finds B twice, giving 14; C then
  // meets its own set and passes; D and A find nothing left and give 5 each.
  EXPECT_EQ(quiet.statuses, (std::vector<int32_t>{0, 0, 0, 0, 14, 0, 5, 5}));
  EXPECT_EQ(quiet.matches, (std::vector<int32_t>{0, 1, 0, 0}));
  // All four checks count, including the two that met the end of the reference.
  EXPECT_EQ(quiet.frameCount, 4u);
}

TEST_F(MaskTest, MaskEightWritesOnlyTheBufferDump) {
  BindReference(MisrReference({MisrLine(0, A), MisrLine(0, B), MisrLine(0, C)}));
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_MISR_DUMP);
  // A payload of two buffers consumes the lines of A and B, which leaves C for the second frame.
  VideoMISRPayload match = Payload({A, B});
  VideoMISRPayload mismatch = Payload({D});
  int32_t flag;
  EXPECT_EQ(Check(&match, &flag), VIDEO_CRC_OK);
  EXPECT_EQ(Check(&mismatch, &flag), VIDEO_CRC_ERR_MISR_MISMATCH);
  // One line per buffer of the payload, never of the reference: D is dumped, but C, which it was
  // compared with, is not. The mismatch messages stay away under this mask although they are error
  // lines.
  EXPECT_EQ(
      LogLines(),
      (Log{Line(kDebug, "DPB Luma: 000000a1 Chroma: 000000a2 OPB Luma: 000000a3 Chroma: 000000a4"),
           Line(kDebug, "DPB Luma: 000000b1 Chroma: 000000b2 OPB Luma: 000000b3 Chroma: 000000b4"),
           Line(kDebug,
                "DPB Luma: 000000d1 Chroma: 000000d2 OPB Luma: 000000d3 Chroma: 000000d4")}));
}

TEST_F(MaskTest, MaskFourWritesDebugMessagesButNoMarks) {
  BindReference(MisrReference({MisrLine(0, A)}));
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_DEBUG);
  VideoMISRPayload payload = Payload({A});
  int32_t match;
  EXPECT_EQ(Check(&payload, &match), VIDEO_CRC_OK);
  // The match message and the pass mark are info lines and drop out; the two debug lines remain.
  EXPECT_EQ(LogLines(), (Log{Line(kDebug, "Parsed MISR Payload\n"), Searching("a1")}));
}

TEST_F(CheckTest, TheFrameCounterStopsAtTheLargestValue) {
  BindReference(MisrReference({MisrLine(0, A), MisrLine(1, B), MisrLine(2, C)}));
  // Without the info bit no failure mark follows, so the reorder message is the last line and can
  // be taken with back().
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_DEBUG);
  handle_.frameCount = 0xFFFFFFFEu;
  VideoMISRPayload first = Payload({A});
  // The position is at B, and the next set, C, agrees. The file ends there, so C stands only once
  // and the result is a reorder, not a duplicate.
  VideoMISRPayload reordered = Payload({C});
  int32_t match;
  EXPECT_EQ(Check(&first, &match), VIDEO_CRC_OK);
  EXPECT_EQ(handle_.frameCount, 0xFFFFFFFFu);
  framesig_test::ClearLog();
  EXPECT_EQ(Check(&reordered, &match), VIDEO_CRC_ERR_REORDER);
  // The counter was already at its maximum and stays there instead of wrapping to 0. The message
  // prints it as a signed number, hence -1.
  EXPECT_EQ(handle_.frameCount, 0xFFFFFFFFu);
  EXPECT_EQ(LogLines().back(), Line(kDebug, "\nDisplay Reorder issue. Current Frm: -1"));
}

TEST_F(CheckTest, InitFillsTheMisrSlots) {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  EXPECT_EQ(handle_.ops.getPendingCount, &VideoCRCCheckerGetPendingMISRCount);
  // This slot is only tested for being set, while the other four are compared with the public
  // functions they have to point to.
  EXPECT_NE(handle_.ops.checkFrame, nullptr);
  EXPECT_EQ(handle_.ops.skipFrameCheck, &VideoCRCCheckerSkipFrameMISRCheck);
  EXPECT_EQ(handle_.ops.getTotalCount, &VideoCRCCheckerTotalMISRCount);
  EXPECT_EQ(handle_.ops.getPrev, &VideoCRCCheckerGetPrevMISR);
}

}  // namespace
