// The MISR queries: pending count, total count and skip.
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "misr_fixtures.h"

namespace {

using framesig_test::kDebug;
using framesig_test::kInfo;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::MisrBuffer;
using framesig_test::MisrFrame;
using framesig_test::MisrLine;
using framesig_test::MisrPayload;
using framesig_test::MisrReference;

// Each signature's high digit names its buffer and its low digit the column, in the order DPB
// luma, DPB chroma, OPB luma, OPB chroma, so no value occurs twice.
const MisrBuffer A = {0xa1, 0xa2, 0xa3, 0xa4};
const MisrBuffer B = {0xb1, 0xb2, 0xb3, 0xb4};
const MisrBuffer C = {0xc1, 0xc2, 0xc3, 0xc4};

VideoMISRPayload Payload(const std::vector<MisrBuffer> &first) {
  MisrFrame frame;
  frame.first = first;
  return MisrPayload(frame);
}

class QueriesTest : public framesig_test::MisrHandleTest {
 protected:
  // Checks a frame of one buffer and hands back only the result code; the match value is dropped.
  // With a reference bound, a check reads the next set and so moves the position.
  int32_t CheckFrame(const MisrBuffer &b) {
    VideoMISRPayload payload = Payload({b});
    int32_t match;
    return Check(&payload, &match);
  }
  // Reads on from the current position to the end of the values and leaves the file there, so a
  // test can ask only once per position.
  uint32_t Pending() { return handle_.ops.getPendingCount(&handle_); }
  uint32_t Total() { return handle_.ops.getTotalCount(&handle_); }
};

TEST_F(QueriesTest, CountsRightAfterBinding) {
  // Three frames of two buffers each: both queries count lines, not frames, hence 6 and not 3.
  BindReference(MisrReference({MisrLine(0, A), MisrLine(0, B), MisrLine(1, C), MisrLine(1, A),
                               MisrLine(2, B), MisrLine(2, C)}));
  EXPECT_EQ(Total(), 6u);
  EXPECT_EQ(handle_.totalCount, 6u);
  EXPECT_EQ(Pending(), 6u);
  EXPECT_EQ(Pending(), 0u) << "the first pending count left the file at its end";
  EXPECT_EQ(Total(), 6u) << "the total count reads from the start";
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(QueriesTest, TheTotalCountRestoresThePositionBetweenChecks) {
  BindReference(MisrReference({MisrLine(0, A), MisrLine(1, B), MisrLine(2, C)}));
  EXPECT_EQ(CheckFrame(A), VIDEO_CRC_OK);
  EXPECT_EQ(Total(), 3u);
  EXPECT_EQ(CheckFrame(B), VIDEO_CRC_OK) << "the next check reads the set after the last one";
  EXPECT_EQ(Total(), 3u);
  // Two checks have read two of the three lines, and the total counts in between moved nothing, so
  // 3 - 2 = 1 is left.
  EXPECT_EQ(Pending(), 1u) << "only C is ahead";
  EXPECT_EQ(CheckFrame(C), VIDEO_CRC_ERR_REF_END) << "the pending count read to the end";
}

TEST_F(QueriesTest, ALineThatIsNotANumberEndsBothCounts) {
  // The text line cannot be read as a number, so counting stops at 2 although a well-formed line
  // for C follows it.
  BindReference(MisrReference({MisrLine(0, A), MisrLine(1, B), "# C follows", MisrLine(2, C)}));
  EXPECT_EQ(Total(), 2u);
  EXPECT_EQ(Pending(), 2u);
}

TEST_F(QueriesTest, ATitleOnlyReferenceHasNothing) {
  BindReference(framesig_test::kMisrTitle);
  EXPECT_EQ(Total(), 0u);
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(CheckFrame(A), VIDEO_CRC_ERR_REF_END);
}

TEST_F(QueriesTest, TheTotalCountTakesEveryLineAlike) {
  // A two-field frame of two buffers, then a truncated set.
  BindReference(MisrReference(
      {MisrLine(0, A), MisrLine(0, C), MisrLine(0, B), MisrLine(0, C), "1, a1, a2, a3"}));
  // Four whole lines and the short one make 5: neither second-field lines nor a line with missing
  // columns are left out.
  EXPECT_EQ(Total(), 5u);
}

// With skipDuplicates set, a line that repeats the previous frame's buffer 0
// (its four signatures and the crop window) is not counted.
TEST_F(QueriesTest, ThePendingCountPassesOverRepeatsOfThePreviousFrame) {
  // Builds a line with a header of the test's choosing. The header holds the eight columns after
  // the signatures: size, crop size, crop offset and bit depths.
  auto line = [](uint32_t frameNum, const MisrBuffer &b, const char *header) {
    char text[160];
    snprintf(text, sizeof text, "%u, %x, %x, %x, %x, %s", frameNum, b.dpbLuma, b.dpbChroma,
             b.opbLuma, b.opbChroma, header);
    return std::string(text);
  };
  const char *same = "352, 288, 352, 288, 0, 0, 8, 8";
  const std::vector<std::string> lines = {
      line(0, A, same),                                 // checked first: prevRecord
      line(1, A, same),                                 // repeat
      line(2, A, "1920, 1080, 352, 288, 0, 0, 10, 3"),  // repeat: only the crop counts
      line(3, {0xa1, 0xa2, 0xa3, 0xff}, same),          // OPB chroma differs
      line(4, {0xa1, 0xa2, 0xff, 0xa4}, same),          // OPB luma differs
      line(5, A, "352, 288, 352, 280, 0, 0, 8, 8"),     // crop height differs
      line(6, A, "352, 288, 352, 288, 0, 4, 8, 8"),     // crop y differs
      line(7, {0xa1, 0xff, 0xa3, 0xa4}, same),          // DPB chroma differs
      line(8, B, same),                                 // another frame
      line(9, A, same),                                 // repeat
  };
  struct Case {
    uint32_t skipDuplicates;
    uint32_t expected;
  };
  // The value 0xFF gives the same count as 1, so the setting is not tied to the value 1.
  for (const Case c : {Case{0, 9}, Case{1, 6}, Case{0xFF, 6}}) {
    BindReference(MisrReference(lines));
    ASSERT_EQ(CheckFrame(A), VIDEO_CRC_OK);
    // Set after the binding and the check, so that only the count runs under it.
    handle_.skipDuplicates = c.skipDuplicates;
    EXPECT_EQ(Pending(), c.expected) << "skipDuplicates " << c.skipDuplicates;
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(QueriesTest, ASkipDoesNotMoveThePosition) {
  BindReference(MisrReference({MisrLine(0, A), MisrLine(1, B)}));
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(handle_.frameCount, 1u);
  EXPECT_EQ(CheckFrame(A), VIDEO_CRC_OK) << "the frame after a skip meets the skipped set";
  EXPECT_EQ(handle_.frameCount, 2u);
  EXPECT_EQ(CheckFrame(B), VIDEO_CRC_OK);
}

TEST_F(QueriesTest, ASkipWritesTheMarkAndUnderDebugItsMessage) {
  struct Case {
    uint32_t mask;
    std::vector<LogLine> expected;
  };
  // The mark "0" depends on the info bit and the message on the debug bit, each without the other.
  // With both set the message comes first. The dump bit alone brings out neither.
  for (const Case &c : {Case{VIDEO_CRC_LOG_INFO, {Line(kInfo, "0")}},
                        Case{VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG,
                             {Line(kDebug, "Skipping one frame MISR Check"), Line(kInfo, "0")}},
                        Case{VIDEO_CRC_LOG_DEBUG, {Line(kDebug, "Skipping one frame MISR Check")}},
                        Case{VIDEO_CRC_LOG_MISR_DUMP, {}}}) {
    BindReference(MisrReference({MisrLine(0, A)}));
    VideoCRCCheckerSetLogMask(static_cast<int32_t>(c.mask));
    VideoCRCCheckerSkipFrameMISRCheck(&handle_);
    EXPECT_EQ(LogLines(), c.expected) << "mask " << c.mask;
    EXPECT_EQ(handle_.frameCount, 1u);
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(QueriesTest, WithoutAFileTheQueriesDoNothing) {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  // With skipCheck set, configure succeeds on a directory path and leaves the handle without a
  // file.
  handle_.skipCheck = 1;
  ASSERT_EQ(handle_.ops.configure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  // A value no query here would produce: Total returns 0 but must not store it, so 42 has to
  // survive.
  handle_.totalCount = 42;
  VideoCRCCheckerSetLogMask(0xF);
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(Total(), 0u);
  EXPECT_EQ(handle_.totalCount, 42u);
  handle_.ops.skipFrameCheck(&handle_);
  // Without a file the skip does not even raise the counter, unlike a skip with a file bound.
  EXPECT_EQ(handle_.frameCount, 0u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(QueriesTest, ASkipWhileRecordingWritesNoLine) {
  BindOutput();
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(handle_.frameCount, 1u);
  // The number of the next recorded line is separate from frameCount. The skip moves only the
  // latter, so the first line written below still carries frame number 0.
  EXPECT_EQ(handle_.misrFrameNum, 0u);
  EXPECT_EQ(CheckFrame(A), VIDEO_CRC_OK);
  EXPECT_EQ(Output(), MisrReference({MisrLine(0, A)}));
}

TEST_F(QueriesTest, TheSkipCounterStopsAtTheLargestValue) {
  BindReference(MisrReference({MisrLine(0, A)}));
  // One more would wrap to 0; the counter has to stay where it is instead.
  handle_.frameCount = 0xFFFFFFFFu;
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(handle_.frameCount, 0xFFFFFFFFu);
}

}  // namespace
