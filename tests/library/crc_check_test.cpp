// The CRC frame check through the public interface: frame CRCs against the
// bitwise oracle, recording, sequential and search comparison, the
// duplicate and reorder classification, refused frames and the log.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crc_oracle.h"
#include "crc_test_support.h"
#include "framesig.h"
#include "guarded_memory.h"
#include "log_capture.h"
#include "refused_geometries.h"
#include "temp_dir.h"

namespace {

using framesig_test::Address;
using framesig_test::CrcCheckerTest;
using framesig_test::DescribedFrameSize;
using framesig_test::FillPattern;
using framesig_test::GuardedBuffer;
using framesig_test::kDebug;
using framesig_test::kError;
using framesig_test::kForgedInfo;
using framesig_test::kInfo;
using framesig_test::kWarn;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::OracleFrameCrc;
using framesig_test::PosixCrc;
using framesig_test::ReferenceText;

// CRCs of forged frames; B and D have leading zero digits.
constexpr uint32_t A = 0x1A2B3C4Du;
constexpr uint32_t B = 0x00ABCDEFu;
constexpr uint32_t C = 0xF00DCAFEu;
constexpr uint32_t D = 0x0000ABCDu;

// Both bits are needed for exact message lists: in those tests match and search result lines come
// at info priority, while mismatch, duplicate and reorder details come at debug priority.
constexpr uint32_t kInfoAndDebug = VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG;
// The numbers are cropX, cropY, cropWidth, cropHeight, width and height, so this is an uncropped
// 48 x 16 frame. Tests that compare whole logs expect this line first for a forged frame, whatever
// the outcome of the check.
const char kForgedCropLine[] = "CRCresCROP: 0 0 48 16 48 16";

// ---------------------------------------------------------------------------
// Frame CRCs of both layouts against the oracle, in buffers that end where
// the frame's signed region ends: a read past it faults.

struct GeometryCase {
  const char *name;
  // True selects the layout with one interleaved chroma plane behind the luma, false the
  // three-plane layout. The same VideoCRCFrameInfo can give a different CRC or a different refusal
  // in each, so the flag goes with the geometry everywhere.
  bool semiPlanar;
  VideoCRCFrameInfo
      info;  // width, height, cropWidth, cropHeight, planeHeight, stride, cropX, cropY
};

// The fixture supplies the handle and the recorded file; the parameter supplies only the geometry,
// so a new layout case needs one more GeometryCase and no new code.
class FrameCrcTest : public CrcCheckerTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(FrameCrcTest, RecordsTheOracleCrc) {
  const GeometryCase &c = GetParam();
  GuardedBuffer frame(DescribedFrameSize(c.info, c.semiPlanar));
  // The fill value is derived from the geometry, so a case gives the same bytes on each run:
  // stride 64 with crop width 58 gives 122, stride 21 with crop width 20 gives 1.
  FillPattern(frame.data(), frame.size(), c.info.stride ^ c.info.cropWidth);
  StartGenerating();
  int32_t match = 0;
  EXPECT_EQ(CheckFrame(frame.data(), c.info, c.semiPlanar, &match), VIDEO_CRC_OK);
  // Recording compares with nothing, yet it reports a match of 1, so a caller that looks only at
  // the flag sees a recorded frame as good.
  EXPECT_EQ(match, 1);
  // The whole file is compared, not just its first line, so a second line or stray text would fail
  // as well as a wrong CRC.
  EXPECT_EQ(Recorded(), ReferenceText({OracleFrameCrc(frame.data(), c.info, c.semiPlanar)}));
}

// In planar_crop_at_row_end the crop reaches the last byte of the plane: 6 + 58 is the stride of
// 64 and 4 + 60 is the plane height of 64. In planar_odd_stride planeHeight is 0, which the
// three-plane layout must accept.
INSTANTIATE_TEST_SUITE_P(
    Geometries, FrameCrcTest,
    ::testing::Values(
        GeometryCase{"nv12_1080p_tall_plane", true, {1920, 1080, 1920, 1080, 1088, 1920, 0, 0}},
        // Odd sizes: 960 x 540 chroma samples; an odd stride makes chroma rows 1920 bytes.
        GeometryCase{"nv12_odd_crop_odd_stride", true, {1919, 1079, 1919, 1079, 1079, 1919, 0, 0}},
        GeometryCase{"nv12_odd_small", true, {13, 9, 13, 9, 11, 15, 0, 0}},
        GeometryCase{
            "nv12_crop_narrower_than_stride", true, {3840, 2160, 3832, 2154, 2160, 4096, 0, 0}},
        GeometryCase{"nv12_one_pixel", true, {1, 1, 1, 1, 1, 1, 0, 0}},
        GeometryCase{"planar_1080p", false, {1920, 1080, 1920, 1080, 1080, 2048, 0, 0}},
        GeometryCase{"planar_crop_offsets", false, {1920, 1080, 1916, 1078, 1080, 1920, 3, 1}},
        GeometryCase{"planar_odd_stride", false, {21, 16, 20, 14, 0, 21, 1, 2}},
        GeometryCase{"planar_crop_at_row_end", false, {64, 64, 58, 60, 64, 64, 6, 4}}),
    [](const ::testing::TestParamInfo<GeometryCase> &test) {
      // The name becomes part of the test's name, where googletest accepts only letters, digits
      // and underscores and wants each one unique within the suite.
      return std::string(test.param.name);
    });

TEST_F(CrcCheckerTest, PublishedValuesThroughWholeFrames) {
  // An 8 x 8 luma region whose byte r*8+c is r*8+c gives 0xAC338620; its
  // 4 x 4 chroma regions sample one U byte and one V byte each.
  uint8_t nv12[64 + 32] = {};
  // Empty frames still need a pointer to pass; one byte is enough because no region has a pixel to
  // read.
  uint8_t none[1] = {};
  for (int i = 0; i < 64; ++i) {
    nv12[i] = static_cast<uint8_t>(i);
  }
  // These two bytes open the interleaved plane behind the 64 luma bytes. They are the only chroma
  // bytes that enter the expected value below, so the other 30 can stay zero.
  nv12[64] = 0x80;  // U
  nv12[65] = 0xFF;  // V
  const VideoCRCFrameInfo eight = {8, 8, 8, 8, 8, 8, 0, 0};
  // Frames whose three regions are empty end with 0xFFFFFFFF.
  const VideoCRCFrameInfo empty = {0, 0, 0, 0, 0, 0, 0, 0};
  StartGenerating();
  int32_t match = 0;
  EXPECT_EQ(CheckFrame(nv12, eight, true, &match), VIDEO_CRC_OK);
  EXPECT_EQ(CheckFrame(none, empty, true, &match), VIDEO_CRC_OK);
  EXPECT_EQ(CheckFrame(none, empty, false, &match), VIDEO_CRC_OK);
  // Forged frames are recorded with the CRC they were built for. The second one has four leading
  // zeros, which shows that a recorded value is padded to eight digits.
  EXPECT_EQ(CheckForged(0xAC338620u, &match), VIDEO_CRC_OK);
  EXPECT_EQ(CheckForged(0x0000ABCDu, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(handle_.frameCount, 5u);
  EXPECT_EQ(handle_.prevCrc, 0u) << "recording leaves prevCrc";
  // A frame's CRC is one running value: the luma result is carried into the U pass and that result
  // into the V pass. Swapping the two steps would give another CRC for the same bytes.
  const uint32_t chained = PosixCrc(PosixCrc(0xAC338620u, {0x80}), {0xFF});
  // The last two lines are written out by hand instead of going through ReferenceText, so the file
  // format itself (upper case, eight digits, one newline) is checked and not only agreement with
  // the helper.
  EXPECT_EQ(Recorded(),
            ReferenceText({chained, 0xFFFFFFFFu, 0xFFFFFFFFu}) + "AC338620\n0000ABCD\n");
}

TEST_F(CrcCheckerTest, ThreePlaneCrcReadsOnlyTheLumaPlane) {
  // A 64 x 32 luma plane followed by its two chroma planes.
  const VideoCRCFrameInfo info = {64, 32, 64, 32, 32, 64, 0, 0};
  // The size is 64 * 32 = 2048 luma bytes plus two chroma planes of 512 bytes each, 3072 in all.
  std::vector<uint8_t> frame(64 * 32 * 3 / 2);
  FillPattern(frame.data(), frame.size(), 11);
  StartGenerating();
  int32_t match = 0;
  ASSERT_EQ(CheckFrame(frame.data(), info, false, &match), VIDEO_CRC_OK);
  // Every byte behind the luma plane is inverted, so if even one of them entered the CRC, the
  // second recorded line would very likely differ from the first.
  for (size_t i = 64 * 32; i < frame.size(); ++i) {
    frame[i] = static_cast<uint8_t>(~frame[i]);
  }
  ASSERT_EQ(CheckFrame(frame.data(), info, false, &match), VIDEO_CRC_OK);
  // The oracle runs after the inversion, yet its value must also equal the line recorded before
  // it, which ties both lines to the luma bytes alone.
  const uint32_t crc = OracleFrameCrc(frame.data(), info, false);
  EXPECT_EQ(Recorded(), ReferenceText({crc, crc}));
  // The U and V passes start at byte 0 of row 0, with half the stride.
  frame[7 * 32 + 7] ^= 1;
  ASSERT_EQ(CheckFrame(frame.data(), info, false, &match), VIDEO_CRC_OK);
  // The flipped byte is number 231: row 7, column 7 at the halved stride of 32, but row 3, column
  // 39 at the luma stride of 64. The inequality shows that the flip reached the CRC; without it
  // the next comparison could pass on an unchanged value.
  EXPECT_NE(Recorded(), ReferenceText({crc, crc, crc}));
  EXPECT_EQ(Recorded(), ReferenceText({crc, crc, OracleFrameCrc(frame.data(), info, false)}));
}

// ---------------------------------------------------------------------------
// Round trip: what a generating checker records checks back clean.

TEST_F(CrcCheckerTest, RecordedStreamChecksBackSequentiallyAndBySearch) {
  // Each frame owns its bytes, because the same data is needed three times: to record, to check in
  // order and to search.
  struct Frame {
    VideoCRCFrameInfo info;
    bool semiPlanar;
    std::vector<uint8_t> bytes;
  };
  std::vector<Frame> frames;
  const VideoCRCFrameInfo nv12 = {1919, 1079, 1919, 1079, 1088, 1919, 0, 0};
  const VideoCRCFrameInfo planar = {1280, 720, 1276, 716, 720, 1280, 2, 2};
  for (uint32_t i = 0; i < 6; ++i) {
    const bool semiPlanar = i % 2 == 0;
    Frame frame{semiPlanar ? nv12 : planar, semiPlanar, {}};
    frame.bytes.resize(DescribedFrameSize(frame.info, frame.semiPlanar));
    // A different fill value for each frame keeps frames of the same layout from being copies of
    // one another. With equal CRCs a frame could match another frame's line in the search pass,
    // and the test would not notice.
    FillPattern(frame.bytes.data(), frame.bytes.size(), i + 100);
    frames.push_back(frame);
  }
  std::vector<uint32_t> crcs;
  StartGenerating();
  for (Frame &frame : frames) {
    int32_t match = 0;
    ASSERT_EQ(CheckFrame(frame.bytes.data(), frame.info, frame.semiPlanar, &match), VIDEO_CRC_OK);
    ASSERT_EQ(match, 1);
    crcs.push_back(OracleFrameCrc(frame.bytes.data(), frame.info, frame.semiPlanar));
  }
  EXPECT_EQ(handle_.frameCount, 6u);
  // The text is copied out before the handle is bound to a new file, since both checking passes
  // start from this string.
  const std::string recorded = Recorded();
  ASSERT_EQ(recorded, ReferenceText(crcs));

  StartChecking(recorded);
  for (size_t i = 0; i < frames.size(); ++i) {
    int32_t match = 0;
    EXPECT_EQ(CheckFrame(frames[i].bytes.data(), frames[i].info, frames[i].semiPlanar, &match),
              VIDEO_CRC_OK);
    EXPECT_EQ(match, 1) << "frame " << i;
    // After a match prevCrc holds the CRC of the frame just checked, which the next call needs to
    // recognise repeats.
    EXPECT_EQ(handle_.prevCrc, crcs[i]);
  }
  EXPECT_EQ(handle_.frameCount, 6u);

  StartChecking(recorded, VIDEO_CRC_CHECK_SEARCH);
  // The frames go last to first, so each one's line lies before the place where the previous
  // search stopped, and a search that only moved forward would miss it. The condition tests i
  // before lowering it: with 6 frames the body sees 5 down to 0 and the unsigned index does not
  // wrap inside it.
  for (size_t i = frames.size(); i-- > 0;) {
    int32_t match = 0;
    EXPECT_EQ(CheckFrame(frames[i].bytes.data(), frames[i].info, frames[i].semiPlanar, &match),
              VIDEO_CRC_OK);
    EXPECT_EQ(match, 1) << "frame " << i;
  }
  EXPECT_EQ(handle_.frameCount, 0u) << "search mode does not count";
}

// ---------------------------------------------------------------------------
// Comparison scenarios: a hand-written reference, a stream of forged frames,
// and after every call the status, match flag, prevCrc and frameCount.

struct Call {
  uint32_t crc;
  int32_t status;
  int32_t match;
  // Normally the CRC of the frame just checked, but after a duplicate status it is the number of
  // times the repeated CRC occurs in the file.
  uint32_t prevCrc;
  // It grows by one for a sequentially checked frame, also when the reference has ended. Passing
  // over repeats adds to it too: with A, A, B and skipDuplicates 1, the second frame takes it from
  // 1 to 3.
  uint32_t frameCount;
};

struct Scenario {
  const char *name;
  std::vector<uint32_t> reference;
  uint32_t checkMode;
  // Only the value 1 passes over repeats in the reference; 2 behaves like 0 and leads to the
  // duplicate status.
  uint32_t skipDuplicates;
  std::vector<Call> calls;
};

// The handle is not reset between the calls of a scenario. Each row depends on the file position
// and prevCrc left by the rows before it, so inserting or removing a call changes what later rows
// must expect.
class CompareTest : public CrcCheckerTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CompareTest, GivesStatusMatchAndCounters) {
  const Scenario &s = GetParam();
  StartChecking(ReferenceText(s.reference), s.checkMode, s.skipDuplicates);
  for (size_t i = 0; i < s.calls.size(); ++i) {
    const Call &call = s.calls[i];
    // 7 is neither result the flag can take, so a call that returns without writing the flag fails
    // the comparison below.
    int32_t match = 7;
    EXPECT_EQ(CheckForged(call.crc, &match), call.status) << "call " << i;
    EXPECT_EQ(match, call.match) << "call " << i;
    EXPECT_EQ(handle_.prevCrc, call.prevCrc) << "call " << i;
    EXPECT_EQ(VideoCRCCheckerGetPrevCRC(&handle_), call.prevCrc) << "call " << i;
    EXPECT_EQ(handle_.frameCount, call.frameCount) << "call " << i;
  }
}

// An OK status does not mean a match. A frame that differs from the reference and is not found
// further on also returns it, with the match flag at 0, so callers must look at both.
constexpr int32_t kOk = VIDEO_CRC_OK;
constexpr int32_t kEnd = VIDEO_CRC_ERR_REF_END;
// The CRC counted is the previous frame's, not the failing one's. With A, B, A, C the second frame
// C meets B; A occurs twice in the file, so the status is duplicate although C also lies ahead.
// The count therefore comes before the look-ahead for a reorder.
constexpr int32_t kDup = VIDEO_CRC_ERR_DUPLICATE;
// Returned when the frame's CRC is found later in the reference. The look-ahead does not put the
// file position back: with A, B, C, frame C is a reorder and the following frame B already gets
// the end status.
constexpr int32_t kReorder = VIDEO_CRC_ERR_REORDER;
constexpr uint32_t kSeq = VIDEO_CRC_CHECK_SEQUENTIAL;

// CRCs equal to the starting values of the comparison (0x00FFFFFF) and of
// the look-ahead (0xFFFFFFFF, also the CRC of an empty frame): only a value
// actually read from the reference can match them.
constexpr uint32_t kUnreadValue = 0x00FFFFFFu;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// Calls: {frame's CRC, status, match, prevCrc after, frameCount after}.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, CompareTest,
    ::testing::Values(
        Scenario{"matches_then_reference_end",
                 {A, B, C},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {B, kOk, 1, B, 2}, {C, kOk, 1, C, 3}, {D, kEnd, 0, D, 4}}},
        Scenario{"repeats_passed_over", {A, A, B}, kSeq, 1, {{A, kOk, 1, A, 1}, {B, kOk, 1, B, 3}}},
        Scenario{"repeats_passed_over_to_the_end",
                 {A, A, A},
                 kSeq,
                 1,
                 {{A, kOk, 1, A, 1}, {B, kOk, 0, B, 3}, {C, kEnd, 0, C, 4}}},
        // Without skipDuplicates exactly 1 the repeat is a duplicate: prevCrc holds the count.
        Scenario{"duplicate",
                 {A, A, B},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {B, kDup, 0, 2, 2}, {C, kEnd, 0, C, 3}}},
        Scenario{"skip_duplicates_other_than_one",
                 {A, A, B},
                 kSeq,
                 2,
                 {{A, kOk, 1, A, 1}, {B, kDup, 0, 2, 2}}},
        Scenario{"duplicate_counted_over_the_whole_file",
                 {A, B, A, C},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {C, kDup, 0, 2, 2}}},
        Scenario{"reorder",
                 {A, B, C},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {C, kReorder, 0, C, 2}, {B, kEnd, 0, B, 3}}},
        Scenario{"reorder_of_the_first_frame", {B, A}, kSeq, 0, {{A, kReorder, 0, A, 1}}},
        Scenario{"mismatch_not_found_ahead",
                 {A, B, C},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {D, kOk, 0, D, 2}, {C, kEnd, 0, C, 3}}},
        Scenario{"search",
                 {A, B, C},
                 VIDEO_CRC_CHECK_SEARCH,
                 0,
                 {{C, kOk, 1, C, 0}, {A, kOk, 1, A, 0}, {D, kOk, 0, D, 0}, {B, kOk, 1, B, 0}}},
        Scenario{
            "search_with_any_nonzero_mode", {A, B}, 5, 0, {{B, kOk, 1, B, 0}, {A, kOk, 1, A, 0}}},
        // A search that ends on a repeat of the previous CRC counts it once.
        Scenario{"search_ending_on_a_repeat",
                 {A, B, B},
                 VIDEO_CRC_CHECK_SEARCH,
                 1,
                 {{B, kOk, 1, B, 0}, {D, kOk, 0, D, 1}}},
        Scenario{"exhausted_reference_never_matches",
                 {A},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {kUnreadValue, kEnd, 0, kUnreadValue, 2}}},
        Scenario{
            "search_finds_only_values_read",
            {A},
            VIDEO_CRC_CHECK_SEARCH,
            0,
            {{kUnreadValue, kOk, 0, kUnreadValue, 0}, {kUnreadValue, kOk, 0, kUnreadValue, 0}}},
        Scenario{"look_ahead_finds_only_values_read",
                 {A, B},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {kAllOnes, kOk, 0, kAllOnes, 2}, {B, kEnd, 0, B, 3}}},
        Scenario{"look_ahead_finds_all_ones_when_read",
                 {A, B, kAllOnes},
                 kSeq,
                 0,
                 {{A, kOk, 1, A, 1}, {kAllOnes, kReorder, 0, kAllOnes, 2}}}),
    [](const ::testing::TestParamInfo<Scenario> &test) { return std::string(test.param.name); });

// The reference is read value by value with "%x": any spelling of the same
// values compares the same; the first token that is not a number ends it.
struct SpellingCase {
  const char *name;
  std::string text;  // spells A, B, C
};

class ReferenceSpellingTest : public CrcCheckerTest,
                              public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(ReferenceSpellingTest, ComparesLikeTheRecordedFormat) {
  StartChecking(GetParam().text);
  for (uint32_t crc : {A, B, C}) {
    int32_t match = 0;
    EXPECT_EQ(CheckForged(crc, &match), VIDEO_CRC_OK);
    EXPECT_EQ(match, 1) << std::hex << crc;
  }
  int32_t match = 0;
  // For the text ended by a word this is the telling call: D stands right behind "stop", so a
  // reader that skipped the word would report a match here instead of the end.
  EXPECT_EQ(CheckForged(D, &match), VIDEO_CRC_ERR_REF_END);
  // Binding the text again starts from its beginning. C is the last value, so the search has to
  // get through the spellings of A and B to reach it.
  StartChecking(GetParam().text, VIDEO_CRC_CHECK_SEARCH);
  EXPECT_EQ(CheckForged(C, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, ReferenceSpellingTest,
    ::testing::Values(SpellingCase{"recorded", "1A2B3C4D\n00ABCDEF\nF00DCAFE\n"},
                      SpellingCase{"lower_case_no_leading_zeros", "1a2b3c4d\nabcdef\nf00dcafe\n"},
                      SpellingCase{"crlf_and_prefixes", "0x1A2B3C4D\r\n0XABCDEF\r\nF00DCAFE\r\n"},
                      SpellingCase{"several_per_line", "  1a2b3c4d abcdef\tF00DCAFE"},
                      SpellingCase{"blank_lines", "\n\n1A2B3C4D\n\n00abcdef\n \nf00dcafe\n\n"},
                      SpellingCase{"ended_by_a_word",
                                   "1A2B3C4D\nABCDEF\nF00DCAFE\nstop\n0000ABCD\n"}),
    [](const ::testing::TestParamInfo<SpellingCase> &test) {
      return std::string(test.param.name);
    });

// ---------------------------------------------------------------------------
// Messages of one call, exactly, under info and debug.

struct MessageCase {
  const char *name;
  std::vector<uint32_t> reference;
  uint32_t checkMode;
  // These frames bring the file position, prevCrc and frameCount to the state the message needs.
  // With A checked first, for example, the next mismatch is reported as cnt=2.
  std::vector<uint32_t> before;  // frames checked first
  uint32_t crc;                  // the frame whose messages are compared
  int32_t status;
  // CRCs appear without leading zeros, so B shows as 0xabcdef. Once the reference is used up,
  // RefCRC is the starting value 0xffffff. A match ends with "." and a mismatch with "*", except
  // that a duplicate ends with its count line.
  std::vector<LogLine> lines;  // "{buf}" stands for the frame's address
};

class CheckMessagesTest : public CrcCheckerTest,
                          public ::testing::WithParamInterface<MessageCase> {};

TEST_P(CheckMessagesTest, LogsExactly) {
  const MessageCase &c = GetParam();
  StartChecking(ReferenceText(c.reference), c.checkMode);
  int32_t match = 0;
  for (uint32_t crc : c.before) {
    // The status is ignored on purpose; CompareTest covers it, and here only the state left behind
    // matters.
    CheckForged(crc, &match);
  }
  VideoCRCCheckerSetLogMask(kInfoAndDebug);
  // Clearing comes after the preparing frames, otherwise their lines would stand in front of those
  // of the frame under test.
  framesig_test::ClearLog();
  EXPECT_EQ(CheckForged(c.crc, &match), c.status);
  std::vector<LogLine> expected = c.lines;
  for (LogLine &line : expected) {
    const size_t at = line.text.find("{buf}");
    if (at != std::string::npos) {
      // The address is known only at run time. The replacement relies on Forged giving the same
      // address for this CRC as the one CheckForged passed to the checker.
      line.text.replace(at, 5, Address(Forged(c.crc)));
    }
  }
  EXPECT_EQ(LogLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CheckMessagesTest,
    ::testing::Values(
        MessageCase{"match",
                    {A},
                    kSeq,
                    {},
                    A,
                    kOk,
                    {Line(kInfo, kForgedCropLine),
                     Line(kInfo, "CRC Match Found!! Calculated CRC:0x1a2b3c4d buffer {buf}"),
                     Line(kInfo, ".")}},
        MessageCase{"reference_end",
                    {A},
                    kSeq,
                    {A},
                    B,
                    kEnd,
                    {Line(kInfo, kForgedCropLine),
                     Line(kDebug,
                          "CRC Mismatch Found!! Calculated CRC:0xabcdef RefCRC:0xffffff @ cnt=2 "
                          "buffer {buf}"),
                     Line(kInfo, "*")}},
        MessageCase{"duplicate",
                    {A, A, B},
                    kSeq,
                    {A},
                    B,
                    kDup,
                    {Line(kInfo, kForgedCropLine),
                     Line(kDebug,
                          "CRC Mismatch Found!! Calculated CRC:0xabcdef RefCRC:0x1a2b3c4d @ cnt=2 "
                          "buffer {buf}"),
                     Line(kDebug, "\nDuplicate CRC 0x1a2b3c4d, count 2")}},
        MessageCase{"reorder",
                    {A, B, C},
                    kSeq,
                    {A},
                    C,
                    kReorder,
                    {Line(kInfo, kForgedCropLine),
                     Line(kDebug,
                          "CRC Mismatch Found!! Calculated CRC:0xf00dcafe RefCRC:0xabcdef @ cnt=2 "
                          "buffer {buf}"),
                     Line(kDebug,
                          "\nDisple Reorder issue. Current Frm: 2, CRC file Frm:3 Calculated "
                          "CRC:0xf00dcafe buffer {buf}"),
                     Line(kInfo, "*")}},
        MessageCase{"not_found_ahead",
                    {A, B},
                    kSeq,
                    {},
                    D,
                    kOk,
                    {Line(kInfo, kForgedCropLine),
                     Line(kDebug,
                          "CRC Mismatch Found!! Calculated CRC:0xabcd RefCRC:0x1a2b3c4d @ cnt=1 "
                          "buffer {buf}"),
                     Line(kInfo, "*")}},
        // "1A2B3C4D\n00ABCDEF\nF00DCAFE": found just behind byte 26 (0x1a).
        MessageCase{"search_found",
                    {A, B, C},
                    VIDEO_CRC_CHECK_SEARCH,
                    {},
                    C,
                    kOk,
                    {Line(kInfo, kForgedCropLine), Line(kDebug, "Searching in file for f00dcafe"),
                     Line(kInfo,
                          "Searching in file entry found 1, crc: 0xf00dcafe file_offset 0x1a "
                          "buffer {buf}"),
                     Line(kInfo, "CRC Match Found!! Calculated CRC:0xf00dcafe buffer {buf}"),
                     Line(kInfo, ".")}},
        // Not found: the file is read to its end (27 bytes), the last value is shown.
        MessageCase{"search_not_found",
                    {A, B, C},
                    VIDEO_CRC_CHECK_SEARCH,
                    {},
                    D,
                    kOk,
                    {Line(kInfo, kForgedCropLine), Line(kDebug, "Searching in file for abcd"),
                     Line(kInfo,
                          "Searching in file entry found 0, crc: 0xabcd file_offset 0x1b buffer "
                          "{buf}"),
                     Line(kDebug,
                          "CRC Mismatch Found!! Calculated CRC:0xabcd RefCRC:0xf00dcafe @ cnt=0 "
                          "buffer {buf}"),
                     Line(kInfo, "*")}}),
    [](const ::testing::TestParamInfo<MessageCase> &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// Refused frames: nothing read (the frame is unreadable memory), written or
// counted.

class RefusedFrameTest : public CrcCheckerTest,
                         public ::testing::WithParamInterface<framesig_test::RefusedGeometry> {
 protected:
  // It needs a handle that is already bound, and it works for checking and generating alike
  // because a refusal gives the same status, flag and messages in both.
  void ExpectRefused() {
    const framesig_test::RefusedGeometry &c = GetParam();
    framesig_test::ClearLog();
    int32_t match = 7;
    EXPECT_EQ(CheckFrame(framesig_test::UnreadableMemory(), c.info, c.semiPlanar, &match),
              VIDEO_CRC_ERR_UNSUPPORTED);
    // A refused frame must set the flag to 0 and not leave the caller's old value, here 7, in
    // place.
    EXPECT_EQ(match, 0);
    // The longest text fits: 12 characters of label, six numbers of at most 10 digits, five spaces
    // and the terminator make 78.
    char crop[96];
    snprintf(crop, sizeof crop, "CRCresCROP: %u %u %u %u %u %u", c.info.cropX, c.info.cropY,
             c.info.cropWidth, c.info.cropHeight, c.info.width, c.info.height);
    // The crop line is logged even for a frame that is then refused, so it comes before the
    // warning.
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{Line(kInfo, crop), Line(kWarn, c.warning)}));
  }
};

TEST_P(RefusedFrameTest, RefusesWithoutReadingWritingOrCounting) {
  StartChecking(ReferenceText({A}));
  // Values that a fresh handle would not have, so a refusal that reset the counters would show
  // just as one that advanced them.
  handle_.prevCrc = 0x77u;
  handle_.frameCount = 5;
  ExpectRefused();
  EXPECT_EQ(handle_.prevCrc, 0x77u);
  EXPECT_EQ(handle_.frameCount, 5u);
  EXPECT_EQ(ftell(handle_.file), 0) << "the reference was not read";
  int32_t match = 0;
  // The first reference value must still be waiting: a refused frame takes no line, and the next
  // good frame is compared with A.
  EXPECT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);

  StartGenerating();
  ExpectRefused();
  EXPECT_EQ(handle_.frameCount, 0u);
  // Recorded reads the file, not the stream's buffer. Without the flush, a line written by mistake
  // could still sit in the buffer and the file would look empty.
  fflush(handle_.file);
  EXPECT_EQ(Recorded(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, RefusedFrameTest,
                         ::testing::ValuesIn(framesig_test::RefusedGeometries()),
                         [](const ::testing::TestParamInfo<framesig_test::RefusedGeometry> &test) {
                           return std::string(test.param.name);
                         });

// ---------------------------------------------------------------------------
// Without a bound file the CRC is only computed.

struct UnboundCase {
  const char *name;
  uint32_t generate;
  bool configure;  // Configure with skipCheck set, or not at all
};

class UnboundTest : public CrcCheckerTest, public ::testing::WithParamInterface<UnboundCase> {};

TEST_P(UnboundTest, ComputesOnlyAndReturnsOk) {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, GetParam().generate, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  // The name is set even if configure is never called, so the last check of the test looks for the
  // very file the handle could have created.
  snprintf(handle_.fileName, sizeof handle_.fileName, "%s", kFileName);
  if (GetParam().configure) {
    // It has to be set before configure, which then returns OK but leaves the file pointer null.
    handle_.skipCheck = 1;
    ASSERT_EQ(handle_.ops.configure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  }
  ASSERT_EQ(handle_.file, nullptr);
  // All four low mask bits are on, so finding the crop line alone shows that no other message was
  // written, not that one was filtered out.
  VideoCRCCheckerSetLogMask(0xF);
  int32_t match = 7;
  EXPECT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  // With nothing to compare or record, the status is OK but the flag is 0, unlike a recorded
  // frame, which reports 1.
  EXPECT_EQ(match, 0);
  EXPECT_EQ(handle_.frameCount, 0u);
  EXPECT_EQ(handle_.prevCrc, 0u);
  EXPECT_EQ(LogLines(), std::vector<LogLine>{Line(kInfo, kForgedCropLine)});
  EXPECT_FALSE(framesig_test::FileExists(dir_.File(kFileName)));
}

INSTANTIATE_TEST_SUITE_P(Handles, UnboundTest,
                         ::testing::Values(UnboundCase{"checking_never_configured", 0, false},
                                           UnboundCase{"generating_never_configured", 1, false},
                                           UnboundCase{"checking_with_skip_check", 0, true}),
                         [](const ::testing::TestParamInfo<UnboundCase> &test) {
                           return std::string(test.param.name);
                         });

// ---------------------------------------------------------------------------
// A recorded line is on disc when the call returns; one that cannot be
// written is reported.

TEST_F(CrcCheckerTest, RecordedLineIsFlushedBeforeTheCallReturns) {
  StartGenerating();
  int32_t match = 0;
  ASSERT_EQ(CheckForged(A, &match), VIDEO_CRC_OK);
  EXPECT_EQ(Recorded(), "1A2B3C4D\n") << "read while the handle still holds the file";
  // Recording sets the match flag but logs no match line; only the crop line appears.
  EXPECT_EQ(LogLines(), std::vector<LogLine>{Line(kInfo, kForgedCropLine)});
}

TEST_F(CrcCheckerTest, RecordingThatCannotWriteReturnsBadParam) {
  // /dev/full is a Linux device that can be opened for writing but fails each write with ENOSPC.
  // Where it is missing the test is skipped.
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "/dev/full is not available";
  }
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 1, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  snprintf(handle_.fileName, sizeof handle_.fileName, "full");
  // The directory carries its own trailing slash and is joined with the name to /dev/full.
  snprintf(handle_.outputDir, sizeof handle_.outputDir, "/dev/");
  ASSERT_EQ(handle_.ops.configure(&handle_, ""), VIDEO_CRC_OK);
  framesig_test::ClearLog();
  int32_t match = 7;
  // Output to a stdio stream is buffered, so a full device may show up only when the line is
  // flushed. The call has to check that step too in order to report the failure.
  EXPECT_EQ(CheckForged(A, &match), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(match, 0);
  EXPECT_EQ(handle_.frameCount, 1u) << "counted as a recorded frame";
  EXPECT_EQ(LogLines(),
            (std::vector<LogLine>{Line(kInfo, kForgedCropLine),
                                  Line(kError, std::string("Unable to write CRC file full (") +
                                                   strerror(ENOSPC) + ")")}));
}

// ---------------------------------------------------------------------------
// The log mask gates every message and changes nothing else.

struct Outcome {
  // The last entry is not a status or a flag but the frameCount after the skip, so a mask that
  // affected counting would show here too.
  std::vector<int32_t> results;  // status and match flag of every call, in turn
  std::vector<LogLine> lines;
};

class CheckMaskTest : public CrcCheckerTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // Every message of the check: match, mismatch, reorder, duplicate,
  // reference end, search, both kinds of refused frame; and a skip.
  Outcome Run(uint32_t mask) {
    Outcome outcome;
    int32_t match = 0;
    // The check runs as the argument, before the body of the lambda, so the match read here by
    // reference is already the one that call has set.
    auto record = [&](int32_t status) {
      outcome.results.push_back(status);
      outcome.results.push_back(match);
    };
    StartChecking(ReferenceText({A, B, C, D}));
    VideoCRCCheckerSetLogMask(static_cast<int32_t>(mask));
    framesig_test::ClearLog();
    record(CheckForged(A, &match));
    record(CheckForged(C, &match));  // reorder
    record(CheckForged(D, &match));  // reference end
    // The sequential calls have used up the reference by now. B is still found, because a search
    // is not limited to what lies behind the current position; the call after it covers the search
    // that finds nothing.
    handle_.ops.setCheckMode(&handle_, VIDEO_CRC_CHECK_SEARCH);
    record(CheckForged(B, &match));
    record(CheckForged(0x12345678u, &match));
    handle_.ops.setCheckMode(&handle_, VIDEO_CRC_CHECK_SEQUENTIAL);
    VideoCRCFrameInfo odd = kForgedInfo;
    // An odd crop height is sent in the three-plane layout. The semi-planar layout takes odd
    // sizes, as nv12_odd_small shows, so the second call also sets a crop offset.
    odd.cropHeight = 15;
    record(CheckFrame(Forged(A), odd, false, &match));
    odd.cropX = 2;
    record(CheckFrame(Forged(A), odd, true, &match));
    // The lines are taken before the second reference is bound, since the log is cleared there and
    // the first half would be lost.
    outcome.lines = LogLines();
    // The log mask is not set again, so the second half is gated correctly only as long as
    // StartChecking leaves the mask alone.
    StartChecking(ReferenceText({A, A, B}));
    framesig_test::ClearLog();
    record(CheckForged(A, &match));
    record(CheckForged(B, &match));  // duplicate
    handle_.ops.skipFrameCheck(&handle_);
    outcome.results.push_back(static_cast<int32_t>(handle_.frameCount));
    std::vector<LogLine> more = LogLines();
    outcome.lines.insert(outcome.lines.end(), more.begin(), more.end());
    return outcome;
  }
};

TEST_P(CheckMaskTest, GatesMessagesByPriorityAndNothingElse) {
  // The run with all bits on is the baseline: what a smaller mask should show is filtered from it,
  // so no message texts need repeating here.
  const Outcome all = Run(0xF);
  // Indexed directly by a line's priority, so priorities must stay within 0 to 6.
  bool priorities[7] = {};
  for (const LogLine &line : all.lines) {
    priorities[line.priority] = true;
  }
  // If one of these priorities were absent from the baseline, the filter below would have nothing
  // to remove for it and the test would pass without checking it.
  ASSERT_TRUE(priorities[kDebug] && priorities[kInfo] && priorities[kWarn]);

  const uint32_t mask = GetParam();
  framesig_test::ClearLog();
  const Outcome masked = Run(mask);
  std::vector<LogLine> expected;
  for (const LogLine &line : all.lines) {
    // There is no separate bit for warnings: everything other than debug goes with the info bit,
    // so a mask with only the debug bit also hides refusals.
    const uint32_t bit = line.priority == kDebug ? VIDEO_CRC_LOG_DEBUG : VIDEO_CRC_LOG_INFO;
    if ((mask & bit) != 0) {
      expected.push_back(line);
    }
  }
  // Texts are compared with their buffer addresses, so both runs must get their forged frames at
  // the same addresses.
  EXPECT_EQ(masked.lines, expected);
  EXPECT_EQ(masked.results, all.results);
}

// 0 must silence everything, 1, 2, 4 and 8 try each low bit alone, and 15 repeats the baseline. A
// bit that is neither info nor debug must let nothing through.
INSTANTIATE_TEST_SUITE_P(Masks, CheckMaskTest, ::testing::Values(0u, 1u, 2u, 4u, 8u, 15u));

}  // namespace
