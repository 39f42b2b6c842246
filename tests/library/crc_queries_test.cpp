// The queries on a CRC checker's reference: pending and total counts and
// skipping a frame, alone and between frame checks.
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crc_test_support.h"
#include "framesig.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

using framesig_test::CrcCheckerTest;
using framesig_test::kDebug;
using framesig_test::kInfo;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::ReferenceText;

// The values differ, so a match or a mismatch shows which reference entry a check was compared
// with. B and D have leading zeros; B's reappear in the recorded text as "00ABCDEF".
constexpr uint32_t A = 0x1A2B3C4Du;
constexpr uint32_t B = 0x00ABCDEFu;
constexpr uint32_t C = 0xF00DCAFEu;
constexpr uint32_t D = 0x0000ABCDu;
constexpr uint32_t E = 0xFFFFFFFFu;

using CrcQueriesTest = CrcCheckerTest;

// The tests below call the queries through handle_.ops. These comparisons tie each slot to its
// exported function, so the results below hold for those functions too.
TEST_F(CrcQueriesTest, InitFillsTheCrcSlotsWithTheExportedFunctions) {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  EXPECT_EQ(handle_.ops.getPendingCount, &VideoCRCCheckerGetPendingCRCCount);
  EXPECT_EQ(handle_.ops.checkFrame, &VideoCRCCheckerCheckCRCofYUVframe);
  EXPECT_EQ(handle_.ops.skipFrameCheck, &VideoCRCCheckerSkipFrameCRCCheck);
  EXPECT_EQ(handle_.ops.getTotalCount, &VideoCRCCheckerTotalCRCCount);
  EXPECT_EQ(handle_.ops.getPrev, &VideoCRCCheckerGetPrevCRC);
}

TEST_F(CrcQueriesTest, CountsRightAfterBinding) {
  StartChecking(ReferenceText({A, B, C, D, E}));
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), 5u);
  EXPECT_EQ(handle_.totalCount, 5u);
  // The total count has already run, yet all five values are still pending: it put the reading
  // position back. The pending count does not, so a second call finds nothing.
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 5u);
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 0u) << "the first count read to the end";
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), 5u) << "the total reads from the start";
  EXPECT_TRUE(LogLines().empty()) << "the counts write no message";
  int32_t match = 0;
  EXPECT_EQ(CheckForged(A, &match), VIDEO_CRC_ERR_REF_END) << "the pending count consumed all";
}

TEST_F(CrcQueriesTest, TotalCountRestoresThePositionBetweenChecks) {
  StartChecking(ReferenceText({A, B, C, D}));
  int32_t match = 0;
  ASSERT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  ASSERT_EQ(CheckForged(B, &match), VIDEO_CRC_OK);
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), 4u);
  EXPECT_EQ(CheckForged(C, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1) << "the next check still compares with C";
  // A, B and C are used, which leaves one value, D. Counting it also consumes it, so the check of
  // D below finds the end of the reference.
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 1u);
  // At the end of the file the total count leaves it there.
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), 4u);
  EXPECT_EQ(CheckForged(D, &match), VIDEO_CRC_ERR_REF_END);
}

TEST_F(CrcQueriesTest, PendingCountAfterTwoChecks) {
  StartChecking(ReferenceText({A, B, C, D}));
  int32_t match = 0;
  ASSERT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  ASSERT_EQ(CheckForged(B, &match), VIDEO_CRC_OK);
  // Two of the four values went to the checks, so 4 - 2 = 2 remain. No check may follow this
  // count, because it has read them.
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 2u);
}

// Remaining values A, A, B with prevCrc A: any nonzero skipDuplicates leaves
// out every remaining A.
struct PendingCase {
  uint32_t skipDuplicates;
  uint32_t pending;
};

class PendingRepeatsTest : public CrcQueriesTest,
                           public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingRepeatsTest, LeavesOutRepeatsOfThePreviousCrc) {
  StartChecking(ReferenceText({A, A, A, B}));
  int32_t match = 0;
  // This check uses up the first A and sets prevCrc, which the pending count compares the
  // remaining values with.
  ASSERT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  ASSERT_EQ(handle_.prevCrc, A);
  // Set after the check, so that the new value bears on the count alone. With 0 the remaining A,
  // A, B count as 3; with 1 or 7 just B counts, giving 1.
  handle_.skipDuplicates = GetParam().skipDuplicates;
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), GetParam().pending);
  // The count reads past B, but must not store what it reads in prevCrc or count it as a checked
  // frame.
  EXPECT_EQ(handle_.prevCrc, A);
  EXPECT_EQ(handle_.frameCount, 1u);
}

// The 7 shows that the field acts as a switch and not as a number of repeats to leave out.
INSTANTIATE_TEST_SUITE_P(SkipDuplicates, PendingRepeatsTest,
                         ::testing::Values(PendingCase{0, 3}, PendingCase{1, 1},
                                           PendingCase{7, 1}));

// Every spelling that "%x" reads counts; the first token that is not a
// hexadecimal number ends both counts.
struct SpellingCount {
  const char *text;
  uint32_t total;
};

class CountSpellingTest : public CrcQueriesTest,
                          public ::testing::WithParamInterface<SpellingCount> {};

// No check comes first, so nothing is consumed and both counts must agree.
TEST_P(CountSpellingTest, CountsValuesNotLines) {
  StartChecking(GetParam().text);
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), GetParam().total);
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), GetParam().total);
}

// Blanks, tabs, CR and LF all separate values, and a 0x prefix is accepted, so "a b\r\n0xc\t00d"
// holds 4. In the third case reading stops at "not", so the C after it is left out and the count
// is 2. A last value without a newline still counts.
INSTANTIATE_TEST_SUITE_P(Spellings, CountSpellingTest,
                         ::testing::Values(SpellingCount{"1A2B3C4D\n00ABCDEF\nF00DCAFE\n", 3},
                                           SpellingCount{"a b\r\n0xc\t00d\n\n", 4},
                                           SpellingCount{"A\nB\nnot a number\nC\n", 2},
                                           SpellingCount{"zz\nA\n", 0}, SpellingCount{"ABCDEF", 1},
                                           SpellingCount{"\n\n", 0}));

TEST_F(CrcQueriesTest, SkipKeepsTheSequentialCheckInStep) {
  StartChecking(ReferenceText({A, B, C}));
  int32_t match = 0;
  EXPECT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  // The mask is opened and the log cleared after the first check, so the lines compared below come
  // from the skip alone.
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG);
  framesig_test::ClearLog();
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(LogLines(),
            (std::vector<LogLine>{Line(kDebug, "Skipping one frame CRC"), Line(kInfo, "0")}));
  EXPECT_EQ(handle_.frameCount, 2u);
  EXPECT_EQ(handle_.prevCrc, A) << "a skip leaves prevCrc";
  // The skip consumed B, so the next value read is C. Had it only raised frameCount, this check
  // would compare with B and match would be 0.
  EXPECT_EQ(CheckForged(C, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(handle_.frameCount, 3u);

  // At the end of the reference a skip reads nothing but still logs and counts.
  framesig_test::ClearLog();
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(LogLines(),
            (std::vector<LogLine>{Line(kDebug, "Skipping one frame CRC"), Line(kInfo, "0")}));
  EXPECT_EQ(handle_.frameCount, 4u);
}

TEST_F(CrcQueriesTest, SkipAtATokenThatIsNotANumberStillCounts) {
  StartChecking("A\nzz\nB\n");
  int32_t match = 0;
  handle_.ops.skipFrameCheck(&handle_);
  // The first skip consumes A. This one meets "zz", which "%x" cannot convert and leaves in the
  // stream, so B behind it is never reached, though frameCount still rises to 2.
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(handle_.frameCount, 2u);
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 0u) << "the token ends the reference";
  EXPECT_EQ(CheckForged(B, &match), VIDEO_CRC_ERR_REF_END);
}

TEST_F(CrcQueriesTest, WithoutAFileNothingHappens) {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  // Nonzero values, so that a query that wrongly cleared or overwrote these fields would show.
  handle_.totalCount = 9;
  handle_.prevCrc = A;
  // With these log bits on, the empty log at the end means that nothing was written, not that the
  // mask held it back.
  VideoCRCCheckerSetLogMask(0xF);
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 0u);
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), 0u);
  EXPECT_EQ(handle_.totalCount, 9u) << "kept when no file is bound";
  handle_.ops.skipFrameCheck(&handle_);
  // Unlike a skip at the end of a bound reference, a skip with no file does not count a frame.
  EXPECT_EQ(handle_.frameCount, 0u);
  EXPECT_EQ(handle_.prevCrc, A);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(CrcQueriesTest, GeneratingCheckerHasNothingToCountAndRecordsNoSkippedLine) {
  StartGenerating();
  int32_t match = 0;
  ASSERT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  handle_.ops.skipFrameCheck(&handle_);
  EXPECT_EQ(handle_.ops.getPendingCount(&handle_), 0u);
  EXPECT_EQ(handle_.ops.getTotalCount(&handle_), 0u);
  EXPECT_EQ(handle_.totalCount, 0u);
  // The queries leave the output stream fit for recording.
  EXPECT_EQ(CheckForged(B, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  // Two recorded frames and one skip make 3, while the output holds two lines: when generating, a
  // skip advances the frame count but writes no value.
  EXPECT_EQ(handle_.frameCount, 3u);
  EXPECT_EQ(Recorded(), "1A2B3C4D\n00ABCDEF\n");
}

}  // namespace
