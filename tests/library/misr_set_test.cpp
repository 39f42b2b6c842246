// Finding, reading and comparing a frame's set in the MISR reference.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "misr/misr_set.h"
#include "misr_fixtures.h"

namespace {

using framesig::MisrSetMode;
using framesig_test::kDebug;
using framesig_test::kError;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::MisrBuffer;
using framesig_test::MisrLine;
using framesig_test::MisrReference;

// The one format here whose OPB signatures take part in the comparison, and then only while bit 0
// of the picture flags is clear.
constexpr uint32_t kNv12 = VIDEO_MISR_PIXEL_FORMAT_NV12;

const MisrBuffer A = {0xa1, 0xa2, 0xa3, 0xa4};
const MisrBuffer B = {0xb1, 0xb2, 0xb3, 0xb4};
const MisrBuffer C = {0xc1, 0xc2, 0xc3, 0xc4};
const MisrBuffer D = {0xd1, 0xd2, 0xd3, 0xd4};

// A firmware record of the default picture with bit-depth codes 0.
VideoMISRRecord Fw(const std::vector<MisrBuffer> &first, const std::vector<MisrBuffer> &second = {},
                   uint32_t secondCount = 0) {
  // Zeroing first leaves the frame number, the crop offset and the unused buffer slots at 0. Tests
  // rely on this where a whole set has to match or a log line shows frame 0.
  VideoMISRRecord record = {};
  record.width = record.cropWidth = framesig_test::kWidth;
  record.height = record.cropHeight = framesig_test::kHeight;
  const std::vector<MisrBuffer> *fields[2] = {&first, &second};
  // Each list may hold at most VIDEO_MISR_MAX_BUFFERS entries, since the index goes unchecked into
  // the record's arrays.
  for (int f = 0; f < 2; ++f) {
    for (size_t i = 0; i < fields[f]->size(); ++i) {
      const MisrBuffer &b = (*fields[f])[i];
      record.fields[f].dpbLuma[i] = b.dpbLuma;
      record.fields[f].dpbChroma[i] = b.dpbChroma;
      record.fields[f].opbLuma[i] = b.opbLuma;
      record.fields[f].opbChroma[i] = b.opbChroma;
    }
  }
  record.fields[0].bufferCount = static_cast<uint32_t>(first.size());
  // Given by the caller and not taken from the list, so that a test can claim more or fewer
  // second-field buffers than it fills in, such as 9 for a list of two.
  record.fields[1].bufferCount = secondCount;
  return record;
}

// Byte offset of data line `index` (0 is the line after the title).
long Offset(const std::string &text, int index) {
  size_t offset = text.find('\n') + 1;
  for (int i = 0; i < index; ++i) {
    offset = text.find('\n', offset) + 1;
  }
  return static_cast<long>(offset);
}

class SetTest : public framesig_test::MisrHandleTest {
 protected:
  // Keeps the bound text, because LineAt measures its offsets in it. A test that binds a text by
  // itself has to set text_ too if it uses LineAt.
  void Bind(const std::vector<std::string> &lines) {
    text_ = MisrReference(lines);
    BindReference(text_);
  }
  // The record is passed by reference because a read under single-buffer flags lowers the buffer
  // counts in it. What was read from the file lands in ref_.
  int32_t Read(VideoMISRRecord &fw, MisrSetMode mode, uint32_t flags = 0, uint32_t format = kNv12) {
    return VideoCRCCheckerReadRefMISRSet(&handle_, &ref_, &fw, format, flags, mode);
  }
  // Asks the handle's own stream, so it shows exactly how far the last read went.
  long Position() { return ftell(handle_.file); }
  long LineAt(int index) const { return Offset(text_, index); }

  std::string text_;
  VideoMISRRecord ref_;
};

TEST_F(SetTest, SearchFindsTheSetAndLeavesThePositionAfterIt) {
  Bind({MisrLine(0, A), MisrLine(1, B), MisrLine(2, C)});
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG);
  VideoMISRRecord fw = Fw({B});
  EXPECT_EQ(Read(fw, MisrSetMode::kSearch), VIDEO_CRC_OK);
  EXPECT_EQ(LogLines(), std::vector<LogLine>{Line(kDebug, "MISR Set Found in Ref MISR File")});
  EXPECT_EQ(ref_.frameNum, 1u);
  EXPECT_EQ(Position(), LineAt(2));
  // A second search starts from the top again.
  EXPECT_EQ(Read(fw, MisrSetMode::kSearch), VIDEO_CRC_OK);
  EXPECT_EQ(Position(), LineAt(2));
}

TEST_F(SetTest, SearchOutcomes) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<MisrBuffer> first;
    std::vector<MisrBuffer> second;
    uint32_t flags;
    int32_t expected;
  };
  const std::string aa = MisrLine(0, A) + "\n";
  const std::string bb = MisrLine(0, B) + "\n";
  const std::string cc = MisrLine(0, C) + "\n";
  const std::string dd = MisrLine(0, D) + "\n";
  const std::string title = framesig_test::kMisrTitle;
  for (const Case &c : {
           // The next candidate begins after the failed one's last line.
           Case{"no retry from a candidate's second line", title + aa + aa + bb, {A, B}, {}, 0, 5},
           Case{"a candidate found whole", title + bb + aa + bb, {A, B}, {}, 0, 0},
           Case{"an unterminated last line", title + aa + MisrLine(0, B), {B}, {}, 0, 5},
           Case{"a terminated last line", title + aa + bb, {B}, {}, 0, 0},
           Case{"not present", title + aa + aa, {B}, {}, 0, 5},
           Case{"only the title line", title, {A}, {}, 0, 5},
           // The search does not pass over second-field lines.
           Case{"second-field lines inside the set",
                title + aa + cc + bb + dd,
                {A, B},
                {C, D},
                0,
                5},
           Case{"one line under single-buffer flags",
                title + aa + cc + bb + dd,
                {A, B},
                {C, D},
                0x10,
                0},
       }) {
    SCOPED_TRACE(c.name);
    // The text is bound just as the case gives it, so that a missing last line end stays missing.
    text_ = c.text;
    BindReference(text_);
    VideoMISRRecord fw = Fw(c.first, c.second, static_cast<uint32_t>(c.second.size()));
    EXPECT_EQ(Read(fw, MisrSetMode::kSearch, c.flags), c.expected);
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(SetTest, SingleBufferComparesBufferZeroAndLowersTheCounts) {
  const MisrBuffer junk = {1, 2, 3, 4};
  // Frame X with three buffers and second-field lines, written twice.
  std::vector<std::string> lines;
  // One copy is six lines, first and second field in turn: A C, B D, C A. The second copy gives
  // the sequential read below something to match.
  for (int copy = 0; copy < 2; ++copy) {
    for (const MisrBuffer &b : {A, C, B, D, C, A}) {
      lines.push_back(MisrLine(0, b));
    }
  }
  Bind(lines);
  // Buffers 1 and 2 differ from the reference in both fields.
  VideoMISRRecord fw = Fw({A, junk, junk}, {C, junk, junk}, 3);
  // Only buffer 0 is compared, so the junk does no harm, but the counts are still 3 on entry and
  // the whole set of 3 x 2 lines is read.
  EXPECT_EQ(Read(fw, MisrSetMode::kSearch, 0x20), VIDEO_CRC_OK);
  EXPECT_EQ(Position(), LineAt(6)) << "six lines read";
  // The counts are lowered in the caller's record. A caller that reuses the record has to set them
  // again, or the next read takes fewer lines.
  EXPECT_EQ(fw.fields[0].bufferCount, 1u);
  EXPECT_EQ(fw.fields[1].bufferCount, 1u);
  EXPECT_EQ(Read(fw, MisrSetMode::kSequential, 0x20), VIDEO_CRC_OK);
  EXPECT_EQ(Position(), LineAt(8)) << "now two lines per set";
}

TEST_F(SetTest, OpbIsComparedOnlyForNv12WithoutFlagBitZero) {
  struct Case {
    uint32_t format;
    uint32_t flags;
    int32_t expected;
  };
  // A result of 16 means the OPB difference was seen. Another format or flag bit 0 hides it; flag
  // 0x10 does not.
  for (const Case c :
       {Case{kNv12, 0, 16}, Case{0x32315659u, 0, 0}, Case{kNv12, 1, 0}, Case{kNv12, 0x10, 16}}) {
    Bind({MisrLine(0, A)});
    // Only the OPB luma differs, 0x99 against 0xa3, so the result depends on nothing but whether
    // OPB is compared.
    VideoMISRRecord fw = Fw({{A.dpbLuma, A.dpbChroma, 0x99, A.opbChroma}});
    EXPECT_EQ(Read(fw, MisrSetMode::kSequential, c.flags, c.format), c.expected)
        << std::hex << c.format << " flags " << c.flags;
    VideoCRCCheckerDestroy(&handle_);
  }
}

// Second-field lines are expected under exactly the condition the writer
// writes them: pictureFlags & 3 zero and the second field's dpbLuma[0] and
// dpbChroma[0] both nonzero.
TEST_F(SetTest, SecondFieldLinesAreExpectedUnderTheWritersCondition) {
  for (const framesig_test::SecondFieldCase &c : framesig_test::SecondFieldTruthTable()) {
    const uint32_t luma0 = c.luma0Set ? 0xc1 : 0;
    const uint32_t chroma0 = c.chroma0Set ? 0xc2 : 0;
    SCOPED_TRACE(::testing::Message()
                 << std::hex << luma0 << " " << chroma0 << " flags " << c.pictureFlags);
    // The OPB values stay nonzero in every case, which shows that only the two DPB values decide.
    const MisrBuffer second0 = {luma0, chroma0, 0xc3, 0xc4};
    std::vector<std::string> lines = {MisrLine(0, A)};
    if (c.secondFieldLines) {
      lines.push_back(MisrLine(0, second0));
    }
    lines.push_back(MisrLine(0, B));
    if (c.secondFieldLines) {
      lines.push_back(MisrLine(0, D));
    }
    // A line beyond the set, so that a read that takes too many lines has something to run into
    // and shows in the position.
    lines.push_back(MisrLine(1, C));  // the next frame
    Bind(lines);
    // The firmware record keeps its second field in every case. Where the condition fails, the
    // read still returns OK, so that field is not held against a reference without such lines.
    VideoMISRRecord fw = Fw({A, B}, {second0, D}, 2);
    EXPECT_EQ(Read(fw, MisrSetMode::kSequential, c.pictureFlags), VIDEO_CRC_OK);
    // Two buffers take two lines, or four with a second-field line after each first-field one.
    EXPECT_EQ(Position(), LineAt(c.secondFieldLines ? 4 : 2));
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(SetTest, NoBuffersReadsNothingOutsideSearchMode) {
  Bind({MisrLine(0, A), MisrLine(1, B)});
  VideoCRCCheckerSetLogMask(0xF);
  VideoMISRRecord fw = Fw({A});
  // Moves the position off the first data line. Otherwise a read that wrongly went back to the top
  // could not be told from one that left the file alone.
  ASSERT_EQ(Read(fw, MisrSetMode::kSequential), VIDEO_CRC_OK);
  framesig_test::ClearLog();
  fw.fields[0].bufferCount = 0;
  for (MisrSetMode mode : {MisrSetMode::kLookahead, MisrSetMode::kSequential}) {
    // Filled with a pattern so that the comparison below proves the output is cleared even when
    // the read is refused.
    memset(&ref_, 0x5A, sizeof ref_);
    EXPECT_EQ(Read(fw, mode), VIDEO_CRC_ERR_BAD_PARAM);
    EXPECT_EQ(Position(), LineAt(1));
    const VideoMISRRecord zero = {};
    EXPECT_EQ(memcmp(&ref_, &zero, sizeof zero), 0);
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SetTest, NoBuffersInSearchModeStopsAtTheFirstDataLine) {
  Bind({MisrLine(0, A), MisrLine(1, B)});
  VideoCRCCheckerSetLogMask(0xF);
  VideoMISRRecord fw = Fw({A});
  ASSERT_EQ(Read(fw, MisrSetMode::kSequential), VIDEO_CRC_OK);
  framesig_test::ClearLog();
  fw.fields[0].bufferCount = 0;
  EXPECT_EQ(Read(fw, MisrSetMode::kSearch), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(Position(), LineAt(0));
  EXPECT_EQ(LogLines(), std::vector<LogLine>{Line(kDebug, "MISR Set Found in Ref MISR File")});
}

TEST_F(SetTest, AFirstFieldMismatchListsTheDpbLumaOfEveryBuffer) {
  std::string crop = MisrLine(0, B);
  // The 13 characters replaced are the width, the height and the crop width. Only the crop width
  // changes, from 352 to 336, which the log shows in hex as 160 and 150.
  crop.replace(crop.find("352, 288, 352"), 13, "352, 288, 336");
  Bind({MisrLine(0, A), crop, MisrLine(0, C)});
  VideoMISRRecord fw = Fw({A, B});
  fw.frameNum = 9;
  EXPECT_EQ(Read(fw, MisrSetMode::kSequential), VIDEO_CRC_ERR_MISR_MISMATCH);
  // The heading names the column that differed, but the listing below it shows DPB luma for each
  // buffer, so here the listed pairs are equal.
  EXPECT_EQ(LogLines(), (std::vector<LogLine>{
                            Line(kError,
                                 "!! MISR Mismatch Field CropWidth FW FrameNo 9 Ref 150 FW "
                                 "160  !!"),
                            Line(kError, "DPBLuma  [0]  Ref:a1   FW:a1"),
                            Line(kError, "DPBLuma  [1]  Ref:b1   FW:b1"),
                        }));
  EXPECT_EQ(Position(), LineAt(2)) << "the set is consumed";
}

TEST_F(SetTest, ASecondFieldMismatchListsBothFields) {
  struct Case {
    uint32_t secondCount;
    uint32_t listed;
  };
  // The count in the firmware record governs how many second-field buffers are compared and
  // listed. With 0 the difference in buffer 1 goes unseen and nothing is logged; with 9 the
  // listing stops at 8.
  for (const Case c : {Case{3, 3}, Case{0, 0}, Case{9, 8}}) {
    SCOPED_TRACE(c.secondCount);
    framesig_test::ClearLog();
    Bind({MisrLine(0, A), MisrLine(0, C), MisrLine(0, B), MisrLine(0, A)});
    // The second field's buffer 1 differs from the reference.
    VideoMISRRecord fw = Fw({A, B}, {C, D}, c.secondCount);
    // Gives the slots beyond the two reference buffers values of their own. The reference has 0
    // there, so each extra listed line can be told by its index.
    for (uint32_t i = 2; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
      fw.fields[1].dpbLuma[i] = 0xe0 + i;
    }
    EXPECT_EQ(Read(fw, MisrSetMode::kSequential), c.secondCount >= 2 ? 16 : 0);
    std::vector<LogLine> expected;
    if (c.secondCount >= 2) {
      expected = {Line(kError, "!! MISR Mismatch Field DPBLuma FW FrameNo 0 Ref a1 FW d1  !!"),
                  Line(kError, "#1 DPBLuma  [0]  Ref:a1   FW:a1"),
                  Line(kError, "#1 DPBLuma  [1]  Ref:b1   FW:b1"),
                  Line(kError, "#2 DPBLuma  [0]  Ref:c1   FW:c1"),
                  Line(kError, "#2 DPBLuma  [1]  Ref:a1   FW:d1")};
      // For a count of 3 this adds one line, buffer 2 with Ref:0 and FW:e2; for 9 it adds six, up
      // to buffer 7.
      for (uint32_t i = 2; i < c.listed; ++i) {
        char text[64];
        snprintf(text, sizeof text, "#2 DPBLuma  [%u]  Ref:0   FW:%x", i, 0xe0 + i);
        expected.push_back(Line(kError, text));
      }
    }
    EXPECT_EQ(LogLines(), expected);
    VideoCRCCheckerDestroy(&handle_);
  }
}

TEST_F(SetTest, AShortReferenceEndsTheSetWithWhatWasRead) {
  Bind({MisrLine(4, A)});
  VideoMISRRecord fw = Fw({A, B});
  // The set needs two lines and the file has one. What was read stays in ref_, so a caller must go
  // by the result and not by the contents.
  EXPECT_EQ(Read(fw, MisrSetMode::kSequential), VIDEO_CRC_ERR_REF_END);
  EXPECT_EQ(ref_.frameNum, 4u);
  EXPECT_EQ(ref_.fields[0].dpbLuma[0], 0xa1u);
  // The count comes from the firmware record, not from the lines read: it is 2 although only one
  // buffer arrived.
  EXPECT_EQ(ref_.fields[0].bufferCount, 2u);
  // The depth is still the number from the file. A complete read turns it into a code, as the next
  // test shows for 9.
  EXPECT_EQ(ref_.bitDepthY, 8u) << "not converted";
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SetTest, ACompleteReadHoldsTheSetAndNothingElse) {
  // The headers differ from line to line on purpose, to show that each line overwrites the header
  // of the one before: the 360 x 290 size and the depths 10 and 12 leave no trace.
  text_ = std::string(framesig_test::kMisrTitle) +
          "7, a1, a2, a3, a4, 352, 288, 352, 288, 0, 0, 8, 8\n"
          "7, c1, c2, c3, c4, 352, 288, 352, 288, 0, 0, 8, 8\n"
          "7, b1, b2, b3, b4, 360, 290, 352, 288, 0, 0, 10, 12\n"
          "7, d1, d2, d3, d4, 1920, 1080, 352, 288, 0, 0, 9, 3\n";
  BindReference(text_);
  // The pattern must be gone afterwards, which shows that the read clears the record before it
  // fills it.
  memset(&ref_, 0x5A, sizeof ref_);
  VideoMISRRecord fw = Fw({A, B}, {C, D}, 2);
  ASSERT_EQ(Read(fw, MisrSetMode::kLookahead), VIDEO_CRC_OK);
  VideoMISRRecord expected = {};
  expected.frameNum = 7;
  expected.width = 1920;  // the header of the last line
  expected.height = 1080;
  expected.cropWidth = 352;
  expected.cropHeight = 288;
  // The last line has depths 9 and 3. The 9 has a code of its own, while 3 falls to the code for
  // other depths.
  expected.bitDepthY = VIDEO_MISR_BITDEPTH_9;
  expected.bitDepthC = VIDEO_MISR_BITDEPTH_OTHER;
  expected.fields[0] = {2, {0xa1, 0xb1}, {0xa2, 0xb2}, {0xa3, 0xb3}, {0xa4, 0xb4}};
  expected.fields[1] = {0, {0xc1, 0xd1}, {0xc2, 0xd2}, {0xc3, 0xd3}, {0xc4, 0xd4}};
  // Compares the whole record, so a stray value in an unused buffer slot fails the test as well.
  EXPECT_EQ(memcmp(&ref_, &expected, sizeof expected), 0);
}

}  // namespace
