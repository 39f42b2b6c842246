// The MISR file: the set writer and the 13-column line reader.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "misr/misr_file.h"
#include "misr_fixtures.h"
#include "temp_dir.h"

namespace {

using framesig::MisrFileReadLine;
using framesig::MisrFileWriteSet;
using framesig_test::ReadFile;
using framesig_test::TempDir;
using framesig_test::WriteFile;

// Frame 12 of the 352x288 picture, bit depths 8 and 8 (in bits, as the
// recording check leaves them), with buffer i's first-field signatures
// 0x5b + i, 0x1c + i, 0x6b + i, 0x2c + i and its second-field ones
// 0xa0 + i, 0xb0 + i, 0xc0 + i, 0xd0 + i.
VideoMISRRecord Record(uint32_t bufferCount) {
  // The second field starts as zeros, and zero dpbLuma[0] and dpbChroma[0] keep the writer from
  // adding second-field lines. A test that wants them calls SetSecondField.
  VideoMISRRecord record = {};
  record.frameNum = 12;
  record.width = record.cropWidth = 352;
  record.height = record.cropHeight = 288;
  record.bitDepthY = record.bitDepthC = 8;
  // Only the first field gets a count. Second-field lines are still written for each buffer while
  // fields[1].bufferCount is 0, so the first field's count serves both.
  record.fields[0].bufferCount = bufferCount;
  for (uint32_t i = 0; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
    record.fields[0].dpbLuma[i] = 0x5b + i;
    record.fields[0].dpbChroma[i] = 0x1c + i;
    record.fields[0].opbLuma[i] = 0x6b + i;
    record.fields[0].opbChroma[i] = 0x2c + i;
  }
  return record;
}

// Buffer 0's DPB words are parameters because the writer's condition looks at just those two.
// Buffers 1 to 7 stay nonzero in any case, so a condition tested per buffer would give different
// output. The count is not set.
void SetSecondField(VideoMISRRecord &record, uint32_t dpbLuma0, uint32_t dpbChroma0) {
  for (uint32_t i = 0; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
    record.fields[1].dpbLuma[i] = 0xa0 + i;
    record.fields[1].dpbChroma[i] = 0xb0 + i;
    record.fields[1].opbLuma[i] = 0xc0 + i;
    record.fields[1].opbChroma[i] = 0xd0 + i;
  }
  record.fields[1].dpbLuma[0] = dpbLuma0;
  record.fields[1].dpbChroma[0] = dpbChroma0;
}

class MisrFileTest : public ::testing::Test {
 protected:
  // Opening with "w" drops what an earlier call left, so a test can call this in a loop. The
  // stream is closed before the file is read back, because buffered text may not have reached it
  // until then. The checks are EXPECT rather than ASSERT, since gtest's ASSERT needs a function
  // returning void.
  std::string Written(const VideoMISRRecord &record, uint32_t pictureFlags) {
    FILE *file = fopen(dir_.File("set.misr").c_str(), "w");
    EXPECT_NE(file, nullptr);
    MisrFileWriteSet(file, record, pictureFlags);
    fclose(file);
    return ReadFile(dir_.File("set.misr"));
  }
  // The stream is owned by the fixture through file_, which holds one at a time. A test that opens
  // several closes each one and sets file_ back to null before the next.
  FILE *Open(const std::string &text) {
    WriteFile(dir_.File("lines.misr"), text);
    file_ = fopen(dir_.File("lines.misr").c_str(), "r");
    EXPECT_NE(file_, nullptr);
    return file_;
  }
  // This also runs when an ASSERT leaves a test early, so the stream is closed on that path too.
  // The null check serves the tests that never open one.
  void TearDown() override {
    if (file_ != nullptr) {
      fclose(file_);
    }
  }

  TempDir dir_;
  FILE *file_ = nullptr;
};

// The columns are the frame number, the signatures as DPB luma, DPB chroma, OPB luma and OPB
// chroma in eight hex digits, the picture and crop sizes, the crop offsets X and Y, and the two
// bit depths, all but the signatures in decimal.
const char kFirst0[] =
    "12, 0000005b, 0000001c, 0000006b, 0000002c, 352, 288, 352, 288, 0, 0, 8, 8\n";
const char kFirst1[] =
    "12, 0000005c, 0000001d, 0000006c, 0000002d, 352, 288, 352, 288, 0, 0, 8, 8\n";
// Nothing in a line tells its field or buffer. This one differs from kFirst0 only in its
// signatures, so a reader has to know the order in which lines were written.
const char kSecond0[] =
    "12, 000000a0, 000000b0, 000000c0, 000000d0, 352, 288, 352, 288, 0, 0, 8, 8\n";
const char kSecond1[] =
    "12, 000000a1, 000000b1, 000000c1, 000000d1, 352, 288, 352, 288, 0, 0, 8, 8\n";

TEST_F(MisrFileTest, WritesTheDocumentedExampleLine) {
  VideoMISRRecord record = Record(1);
  record.fields[0].opbLuma[0] = 0x5b;
  record.fields[0].opbChroma[0] = 0x1c;
  EXPECT_EQ(Written(record, 0),
            "12, 0000005b, 0000001c, 0000005b, 0000001c, 352, 288, 352, 288, 0, 0, 8, 8\n");
}

// Second-field lines are written only when pictureFlags & 3 is 0 and the
// second field's dpbLuma[0] and dpbChroma[0] are both nonzero.
TEST_F(MisrFileTest, SecondFieldLinesFollowTheirBufferUnderTheWritersCondition) {
  for (const framesig_test::SecondFieldCase &c : framesig_test::SecondFieldTruthTable()) {
    const uint32_t luma0 = c.luma0Set ? 0xa0 : 0;
    const uint32_t chroma0 = c.chroma0Set ? 0xb0 : 0;
    VideoMISRRecord record = Record(2);
    SetSecondField(record, luma0, chroma0);
    // Lines go buffer by buffer, first field before second. When the condition fails, buffer 1's
    // second-field line is missing as well, although its own signatures 0xa1 and 0xb1 are nonzero.
    const std::string expected = c.secondFieldLines
                                     ? std::string(kFirst0) + kSecond0 + kFirst1 + kSecond1
                                     : std::string(kFirst0) + kFirst1;
    EXPECT_EQ(Written(record, c.pictureFlags), expected)
        << std::hex << luma0 << " " << chroma0 << " flags " << c.pictureFlags;
  }
}

TEST_F(MisrFileTest, AFrameWithoutBuffersWritesNothing) {
  VideoMISRRecord record = Record(0);
  // Flags 0 and two nonzero words meet the second-field condition, so the empty output is due to
  // the zero count alone.
  SetSecondField(record, 0xa0, 0xb0);
  EXPECT_EQ(Written(record, 0), "");
}

TEST_F(MisrFileTest, ACountAboveEightWritesEightLines) {
  const std::string written = Written(Record(9), 0);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 8);
  // Buffer 7 holds 0x5b + 7 = 0x62, 0x1c + 7 = 0x23, 0x6b + 7 = 0x72 and 0x2c + 7 = 0x33. Finding
  // it rules out eight lines that start or stop at the wrong buffer.
  EXPECT_NE(written.find("12, 00000062, 00000023, 00000072, 00000033,"), std::string::npos)
      << "buffer 7 is the last";
}

TEST_F(MisrFileTest, DecimalColumnsAreSigned) {
  VideoMISRRecord record = Record(1);
  record.frameNum = 0xFFFFFFFFu;
  record.cropX = 0x80000000u;
  // Unequal depths fix the order of the last two columns, which the usual 8 and 8 can't show.
  record.bitDepthY = 10;
  record.bitDepthC = 3;
  EXPECT_EQ(Written(record, 0),
            "-1, 0000005b, 0000001c, 0000006b, 0000002c, 352, 288, 352, 288, "
            "-2147483648, 0, 10, 3\n");
}

// Every form below is read as the line the writer makes for buffer 0, twice.
struct ReadFormCase {
  // The line must end in a line break, because the test joins two copies: without it the last 8
  // and the next 12 would read as 812.
  const char *name;
  const char *line;
};

class ReadFormTest : public MisrFileTest, public ::testing::WithParamInterface<ReadFormCase> {};

TEST_P(ReadFormTest, ReadsLikeTheWrittenForm) {
  const std::string line = GetParam().line;
  // Reading two copies checks that the first read stops where the second can begin, whatever
  // blanks or carriage return end the line.
  FILE *file = Open(line + line);
  for (int i = 0; i < 2; ++i) {
    // The record starts as zeros because the reader sets only its 13 columns. The memcmp below
    // therefore also proves that it leaves the buffer count and the other slots alone.
    VideoMISRRecord record = {};
    ASSERT_EQ(MisrFileReadLine(file, record, 0, 0), 13) << "line " << i;
    VideoMISRRecord expected = {};
    expected.frameNum = 12;
    expected.width = expected.cropWidth = 352;
    expected.height = expected.cropHeight = 288;
    expected.bitDepthY = expected.bitDepthC = 8;
    expected.fields[0].dpbLuma[0] = 0x5b;
    expected.fields[0].dpbChroma[0] = 0x1c;
    expected.fields[0].opbLuma[0] = 0x6b;
    expected.fields[0].opbChroma[0] = 0x2c;
    EXPECT_EQ(memcmp(&record, &expected, sizeof record), 0) << "line " << i;
  }
  VideoMISRRecord rest = {};
  // Below 1 covers both 0 and a negative result, so the test doesn't depend on which one marks the
  // end.
  EXPECT_LT(MisrFileReadLine(file, rest, 0, 0), 1) << "then the end";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadFormTest,
    ::testing::Values(
        ReadFormCase{"Written", kFirst0},
        ReadFormCase{
            "UpperCase",
            "12, 0000005B, 0000001C, 0000006B, 0000002C, 352, 288, 352, 288, 0, 0, 8, 8\n"},
        ReadFormCase{"NoLeadingZeros", "12, 5b, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\n"},
        ReadFormCase{"HexPrefix", "12, 0x5b, 0X1C, 0x6b, 0x2c, 352, 288, 352, 288, 0, 0, 8, 8\n"},
        ReadFormCase{"Tabs", "12,\t5b,\t1c,\t6b,\t2c,\t352,\t288,\t352,\t288,\t0,\t0,\t8,\t8\n"},
        ReadFormCase{"CarriageReturns",
                     "12, 0000005b, 0000001c, 0000006b, 0000002c, 352, 288, 352, 288, 0, 0, 8, "
                     "8\r\n"},
        ReadFormCase{"NoSeparatorBlanks", "12,5b,1c,6b,2c,352,288,352,288,0,0,8,8\n"},
        ReadFormCase{"LeadingBlankLine",
                     "\n  12, 5b, 1c, 6b, 2c, 352, 288, 352, 288, +0, 0, 8, 8\n"}),
    [](const ::testing::TestParamInfo<ReadFormCase> &param) { return param.param.name; });

TEST_F(MisrFileTest, ReadsIntoTheChosenFieldAndBuffer) {
  // The text is a second-field line for buffer 1, yet it lands in slot 7: the arguments alone
  // choose the place.
  FILE *file = Open(std::string(kSecond1) + kFirst1);
  VideoMISRRecord record = {};
  ASSERT_EQ(MisrFileReadLine(file, record, 1, 7), 13);
  EXPECT_EQ(record.fields[1].dpbLuma[7], 0xa1u);
  EXPECT_EQ(record.fields[1].dpbChroma[7], 0xb1u);
  EXPECT_EQ(record.fields[1].opbLuma[7], 0xc1u);
  EXPECT_EQ(record.fields[1].opbChroma[7], 0xd1u);
  EXPECT_EQ(record.fields[0].dpbLuma[7], 0u);

  const long before = ftell(file);
  // The index is checked before the stream is touched, so the refused call costs no line and
  // kFirst1 could still be read.
  EXPECT_EQ(MisrFileReadLine(file, record, 0, VIDEO_MISR_MAX_BUFFERS), 0) << "no ninth buffer";
  EXPECT_EQ(ftell(file), before) << "nothing read";
}

TEST_F(MisrFileTest, WrittenLinesReadBackIncludingNegativeDecimals) {
  VideoMISRRecord record = Record(2);
  record.frameNum = 0xFFFFFFFFu;
  record.cropY = 0x80000001u;
  SetSecondField(record, 0xa0, 0xb0);
  FILE *file = Open(Written(record, 0));
  VideoMISRRecord read = {};
  // The reads must follow the writer's order, both fields of buffer 0 and then both of buffer 1,
  // or signatures would land in the wrong field.
  for (uint32_t buffer = 0; buffer < 2; ++buffer) {
    ASSERT_EQ(MisrFileReadLine(file, read, 0, buffer), 13);
    ASSERT_EQ(MisrFileReadLine(file, read, 1, buffer), 13);
  }
  // The file has no column for the count, so the reader can't restore it and the test sets it
  // before comparing all bytes.
  read.fields[0].bufferCount = 2;
  // The reader fills buffers 0 and 1 only.
  for (auto &field : record.fields) {
    for (uint32_t i = 2; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
      field.dpbLuma[i] = field.dpbChroma[i] = field.opbLuma[i] = field.opbChroma[i] = 0;
    }
  }
  EXPECT_EQ(memcmp(&read, &record, sizeof read), 0);
  // 0xFFFFFFFF is written as -1 and 0x80000001 as -2147483647; reading them as signed numbers
  // gives the same 32 bits back.
  EXPECT_EQ(read.frameNum, 0xFFFFFFFFu);
  EXPECT_EQ(read.cropY, 0x80000001u);
}

TEST_F(MisrFileTest, AShortReadKeepsTheColumnsItDidNotReach) {
  // The text ends after the third column, and the result is the number of columns stored. The
  // record is filled beforehand so that kept values can be told from overwritten ones. Since the
  // first three are already replaced, only a result of 13 means that the record describes one
  // whole line.
  FILE *file = Open("7, 5b, 1c");
  VideoMISRRecord record = Record(1);
  EXPECT_EQ(MisrFileReadLine(file, record, 0, 0), 3);
  EXPECT_EQ(record.frameNum, 7u);
  EXPECT_EQ(record.fields[0].dpbLuma[0], 0x5bu);
  EXPECT_EQ(record.fields[0].dpbChroma[0], 0x1cu);
  EXPECT_EQ(record.fields[0].opbLuma[0], 0x6bu) << "kept";
  EXPECT_EQ(record.width, 352u) << "kept";
}

TEST_F(MisrFileTest, TheReferenceEndsAtTheEndOrAtANonNumber) {
  // The texts are an empty file, blanks alone, a bad first column with good ones after it, and a
  // heading. A result below 1 ends the reference in each case, so a heading line is not skipped.
  for (const char *text : {"", "\n  \r\n", "x, 5b, 1c, 6b, 2c, 352, 288, 352, 288, 0, 0, 8, 8\n",
                           "Displaying Order Frame No, DPB Luma Misr\n"}) {
    FILE *file = Open(text);
    VideoMISRRecord record = {};
    EXPECT_LT(MisrFileReadLine(file, record, 0, 0), 1) << '"' << text << '"';
    // The loop opens a stream for each text, so it closes each one itself. Clearing file_ keeps
    // TearDown from closing the last one twice.
    fclose(file);
    file_ = nullptr;
  }
}

}  // namespace
