// Comparing a firmware record with a reference record for one field.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "misr/misr_compare.h"

namespace {

using framesig_test::kError;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::LogTest;

// Frame 12 with two buffers in each field; both records start equal.
VideoMISRRecord Record() {
  // Value-initialising zeroes cropX, cropY and both bit depths, so a case that sets one of them on
  // a single side makes it differ from a known 0.
  VideoMISRRecord record = {};
  record.frameNum = 12;
  record.width = record.cropWidth = 352;
  record.height = record.cropHeight = 288;
  // The words tell array, field and buffer apart within a message: fields[1].dpbChroma[1] is 0x200
  // * 2 + 1 = 0x401. All eight slots are filled although the count is 2, so cases can raise the
  // count or alter slots 2 to 7 and still know what the other record holds there.
  for (uint32_t f = 0; f < 2; ++f) {
    record.fields[f].bufferCount = 2;
    for (uint32_t i = 0; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
      record.fields[f].dpbLuma[i] = 0x100 * (f + 1) + i;
      record.fields[f].dpbChroma[i] = 0x200 * (f + 1) + i;
      record.fields[f].opbLuma[i] = 0x300 * (f + 1) + i;
      record.fields[f].opbChroma[i] = 0x400 * (f + 1) + i;
    }
  }
  return record;
}

// Flipping the top four bits changes each word whatever it held, for example 0x100 becomes
// 0xF0000100. No slot can stay equal by accident, so a comparison that reads any slot of this
// field finds a mismatch. The buffer count is left alone.
void ChangeAllSignatures(VideoMISRField &field) {
  for (uint32_t i = 0; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
    field.dpbLuma[i] ^= 0xF0000000u;
    field.dpbChroma[i] ^= 0xF0000000u;
    field.opbLuma[i] ^= 0xF0000000u;
    field.opbChroma[i] ^= 0xF0000000u;
  }
}

// One row of the table: change edits two equal records, then the comparison runs with the two
// switches. Both switches act as zero or nonzero, which is why some rows pass 5 or 7 instead of 1.
// The expected code is 0 for a match and 16 for a mismatch.
struct CompareCase {
  const char *name;
  std::function<void(VideoMISRRecord &fw, VideoMISRRecord &ref)> change;
  int32_t secondField;
  int32_t skipOpb;
  int32_t expected;
  std::string message;  // empty: no message
};

class CompareTest : public LogTest, public ::testing::WithParamInterface<CompareCase> {};

// The last argument is fixed at 1, so a mismatch is reported. Comparing the whole log demands
// exactly one line, so a comparison that went on after the first difference and logged a second
// one would fail here.
TEST_P(CompareTest, StopsAtTheFirstDifferenceAndNamesIt) {
  const CompareCase &c = GetParam();
  // Both records are built afresh for each row, so the edits of one case can't reach another.
  VideoMISRRecord fw = Record();
  VideoMISRRecord ref = Record();
  c.change(fw, ref);
  EXPECT_EQ(VideoCRCCheckerCompareMISR(&fw, &ref, c.secondField, c.skipOpb, 1), c.expected);
  std::vector<LogLine> expected;
  // A row without a message leaves the list empty, which then asserts that a match logs nothing at
  // all.
  if (!c.message.empty()) {
    expected.push_back(Line(kError, c.message));
  }
  EXPECT_EQ(LogLines(), expected);
}

// In the messages the frame number is the firmware's, in signed decimal, while the compared values
// are hex without leading zeros. The generator at the end turns each row's name into the test
// name, so names must be unique and hold only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(CompareCase{"Equal", [](VideoMISRRecord &, VideoMISRRecord &) {}, 0, 0, 0,
                                  ""},
                      CompareCase{"NoBuffersComparesOnlyTheCrop",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &ref) {
                                    // The reference still counts 2 buffers and all its signatures
                                    // differ, so a result of 0 shows that the firmware's zero
                                    // count alone switches the signature comparison off.
                                    fw.fields[0].bufferCount = 0;
                                    ChangeAllSignatures(ref.fields[0]);
                                  },
                                  0, 0, 0, ""},
                      CompareCase{"OnlyTheFirmwaresCountIsRead",
                                  [](VideoMISRRecord &, VideoMISRRecord &ref) {
                                    // With the firmware's count at 2, slots 2 to 4 would be
                                    // compared only if the reference's 5 were used. The unequal
                                    // counts are no mismatch themselves.
                                    ref.fields[0].bufferCount = 5;
                                    for (uint32_t i = 2; i < VIDEO_MISR_MAX_BUFFERS; ++i) {
                                      ref.fields[0].dpbLuma[i] = ref.fields[0].opbChroma[i] =
                                          0xDEAD;
                                    }
                                  },
                                  0, 0, 0, ""},
                      CompareCase{
                          "DpbLumaIsWalkedBeforeDpbChroma",
                          [](VideoMISRRecord &, VideoMISRRecord &ref) {
                            // The luma difference sits in buffer 1 and the chroma one in buffer 0.
                            // A walk buffer by buffer would meet chroma first; naming luma proves
                            // that one array is finished before the next starts.
                            ref.fields[0].dpbLuma[1] = 0xABC;
                            ref.fields[0].dpbChroma[0] = 0xDEF;
                          },
                          0, 0, 16,
                          "!! MISR Mismatch Field DPBLuma FW FrameNo 12 Ref abc FW 101  !!"},
                      CompareCase{
                          "DpbChroma",
                          [](VideoMISRRecord &fw, VideoMISRRecord &) {
                            // A zero signature is compared like any other value. The reference
                            // keeps 0x200 + 1 = 0x201.
                            fw.fields[0].dpbChroma[1] = 0;
                          },
                          0, 0, 16,
                          "!! MISR Mismatch Field DPBChroma FW FrameNo 12 Ref 201 FW 0  !!"},
                      CompareCase{
                          "OpbLuma",
                          [](VideoMISRRecord &, VideoMISRRecord &ref) {
                            ref.fields[0].opbLuma[0] = 0xFFFFFFFFu;
                          },
                          0, 0, 16,
                          "!! MISR Mismatch Field OPBLuma FW FrameNo 12 Ref ffffffff FW 300  !!"},
                      CompareCase{
                          "OpbChroma",
                          [](VideoMISRRecord &, VideoMISRRecord &ref) {
                            ref.fields[0].opbChroma[0] = 1;
                          },
                          0, 0, 16,
                          "!! MISR Mismatch Field OPBChroma FW FrameNo 12 Ref 1 FW 400  !!"},
                      CompareCase{"SkipOpbLeavesOpbOut",
                                  [](VideoMISRRecord &, VideoMISRRecord &ref) {
                                    // Both changes lie inside the two counted buffers, so they
                                    // would give 16 if skipOpb were 0.
                                    ref.fields[0].opbLuma[1] = 1;
                                    ref.fields[0].opbChroma[0] = 1;
                                  },
                                  0, 1, 0, ""},
                      CompareCase{
                          "SkipOpbStillComparesTheCrop",
                          [](VideoMISRRecord &, VideoMISRRecord &ref) {
                            // The OPB difference is passed over and the walk still reaches the
                            // crop: 280 is 0x118 and 288 is 0x120.
                            ref.fields[0].opbLuma[1] = 1;
                            ref.cropHeight = 280;
                          },
                          0, 7, 16,
                          "!! MISR Mismatch Field CropHeight FW FrameNo 12 Ref 118 FW 120  !!"},
                      CompareCase{"HeaderWordsOtherThanTheCropAreNotCompared",
                                  [](VideoMISRRecord &, VideoMISRRecord &ref) {
                                    // Records of different frames can match, since pairing them by
                                    // frame number is not part of the comparison. The second
                                    // field's signatures differ too, but secondField is 0 here.
                                    ref.frameNum = 13;
                                    ref.width = 1;
                                    ref.height = 2;
                                    ref.bitDepthY = 2;
                                    ref.bitDepthC = 3;
                                    ChangeAllSignatures(ref.fields[1]);
                                  },
                                  0, 0, 0, ""},
                      CompareCase{
                          "CropWidthComesBeforeCropY",
                          [](VideoMISRRecord &, VideoMISRRecord &ref) {
                            // 352 - 16 = 336, which prints as 150 in hex. Both crop words differ,
                            // so the message shows which is tested first.
                            ref.cropWidth = 0x160 - 16;
                            ref.cropY = 8;
                          },
                          0, 0, 16,
                          "!! MISR Mismatch Field CropWidth FW FrameNo 12 Ref 150 FW 160  !!"},
                      CompareCase{"SecondFieldCropX",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &) { fw.cropX = 2; }, 1,
                                  0, 16,
                                  "!! MISR Mismatch Field CropX FW FrameNo 12 Ref 0 FW 2  !!"},
                      CompareCase{
                          "SecondFieldSignature",
                          [](VideoMISRRecord &, VideoMISRRecord &ref) {
                            // The reported firmware value 0x401 comes from fields[1]. The message
                            // itself doesn't say which field was compared.
                            ref.fields[1].dpbChroma[1] = 0x5;
                          },
                          5, 0, 16,
                          "!! MISR Mismatch Field DPBChroma FW FrameNo 12 Ref 5 FW 401  !!"},
                      CompareCase{"SecondFieldIgnoresTheFirst",
                                  [](VideoMISRRecord &, VideoMISRRecord &ref) {
                                    // The counterpart of the header case: with secondField set,
                                    // nothing in fields[0] takes part.
                                    ChangeAllSignatures(ref.fields[0]);
                                  },
                                  1, 0, 0, ""},
                      CompareCase{"SecondFieldWithoutBuffersComparesOnlyTheCrop",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &ref) {
                                    // The first field's count stays 2, so the count must come from
                                    // the field being compared.
                                    fw.fields[1].bufferCount = 0;
                                    ChangeAllSignatures(ref.fields[1]);
                                  },
                                  1, 0, 0, ""},
                      CompareCase{"DocumentedExample",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &ref) {
                                    fw.fields[0].dpbLuma[0] = 0x5B;
                                    ref.fields[0].dpbLuma[0] = 0x5A;
                                  },
                                  0, 0, 16,
                                  "!! MISR Mismatch Field DPBLuma FW FrameNo 12 Ref 5a FW 5b  !!"},
                      CompareCase{"NegativeFrameNumberAsSigned",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &) {
                                    // The frame number shows up only in a message, so cropY is
                                    // changed as well to force one. 0xFFFFFFFF prints as -1.
                                    fw.frameNum = 0xFFFFFFFFu;
                                    fw.cropY = 1;
                                  },
                                  0, 0, 16,
                                  "!! MISR Mismatch Field CropY FW FrameNo -1 Ref 0 FW 1  !!"},
                      // A ninth first-field OPB chroma word would be the second field's count.
                      CompareCase{"ACountAboveEightComparesEightBuffers",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &ref) {
                                    // The two second-field counts are now 2 and 3, so running on
                                    // to a ninth OPB chroma word would turn this match into a
                                    // mismatch.
                                    fw.fields[0].bufferCount = 9;
                                    ref.fields[1].bufferCount = 3;
                                  },
                                  0, 0, 0, ""},
                      CompareCase{"EighthBufferIsCompared",
                                  [](VideoMISRRecord &fw, VideoMISRRecord &ref) {
                                    // Together with the case above this pins the limit at exactly
                                    // eight: buffer 7 is still read, and the firmware holds 0x400
                                    // + 7 = 0x407 there.
                                    fw.fields[0].bufferCount = 9;
                                    ref.fields[0].opbChroma[7] = 0;
                                  },
                                  0, 0, 16,
                                  "!! MISR Mismatch Field OPBChroma FW FrameNo 12 Ref 0 FW 407  "
                                  "!!"}),
    [](const ::testing::TestParamInfo<CompareCase> &param) { return param.param.name; });

class CompareReportTest : public LogTest {};

// The mismatch code is returned in both calls; the report argument and the log mask decide only
// whether a line is written.
TEST_F(CompareReportTest, OnlyWhenAskedAndUnderTheInfoBit) {
  VideoMISRRecord fw = Record();
  VideoMISRRecord ref = Record();
  ref.fields[0].dpbLuma[0] = 0;
  EXPECT_EQ(VideoCRCCheckerCompareMISR(&fw, &ref, 0, 0, 0), VIDEO_CRC_ERR_MISR_MISMATCH);
  EXPECT_TRUE(LogLines().empty()) << "report 0";
  // Report is now 1, so the clear info bit is the only thing holding the message back. The line is
  // logged as an error, yet the info bit gates it; the debug and dump bits don't let it through.
  VideoCRCCheckerSetLogMask(VIDEO_CRC_LOG_DEBUG | VIDEO_CRC_LOG_MISR_DUMP);
  EXPECT_EQ(VideoCRCCheckerCompareMISR(&fw, &ref, 0, 0, 1), VIDEO_CRC_ERR_MISR_MISMATCH);
  EXPECT_TRUE(LogLines().empty()) << "info bit clear";
}

}  // namespace
