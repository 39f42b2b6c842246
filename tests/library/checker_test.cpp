// Handle initialisation and the small entry points.
#include <string.h>

#include <gtest/gtest.h>

#include "crc_oracle.h"
#include "crc_test_support.h"
#include "framesig.h"
#include "log_capture.h"

namespace {

using framesig_test::LogTest;

// Entry i of the table is the bitwise register after byte i, from zero.
uint32_t BitwiseTableEntry(uint32_t byte) {
  // With a zero starting register only the byte itself contributes, which is exactly what a table
  // entry stores.
  return framesig_test::PosixStep(0, static_cast<uint8_t>(byte));
}

// Leaves handle_ uninitialised, so each test chooses what Init has to overwrite.
class CheckerTest : public LogTest {
 protected:
  VideoCRCCheckerHandle handle_;
};

TEST_F(CheckerTest, InitRefusesNullHandle) {
  EXPECT_EQ(VideoCRCCheckerInit(nullptr, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_TRUE(framesig_test::LogLines().empty());
}

TEST_F(CheckerTest, InitCrcBuildsTheTableOverGarbage) {
  // Nonzero filler, so every zero expected below must have been written by Init and cannot be left
  // over from fresh memory.
  memset(&handle_, 0xA5, sizeof handle_);
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 7, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);

  EXPECT_EQ(handle_.polynomial, 0x04C11DB7u);
  for (uint32_t i = 0; i < 256; ++i) {
    // ASSERT stops at the first wrong entry, where EXPECT could report up to 256 failures for one
    // wrong polynomial.
    ASSERT_EQ(handle_.crcTable[i], BitwiseTableEntry(i)) << "entry " << i;
  }
  // Published check entries of the MSB-first table.
  EXPECT_EQ(handle_.crcTable[1], 0x04C11DB7u);
  // While no top bit falls out, doubling the index shifts the entry left by one: 0x04C11DB7
  // becomes 0x09823B6E. Entry 3 is entry 1 XOR entry 2, giving 0x0D4326D9.
  EXPECT_EQ(handle_.crcTable[2], 0x09823B6Eu);
  EXPECT_EQ(handle_.crcTable[3], 0x0D4326D9u);
  EXPECT_EQ(handle_.crcTable[128], 0x690CE0EEu);
  EXPECT_EQ(handle_.crcTable[255], 0xB1F740B4u);

  EXPECT_STREQ(handle_.kindTag, "YUVS");
  EXPECT_EQ(handle_.generate, 7u) << "generate is stored unchanged";
  EXPECT_EQ(handle_.kind, VIDEO_CRC_MODE_CRC);
  EXPECT_EQ(handle_.fileName[0], '\0');
  EXPECT_EQ(handle_.outputDir[0], '\0');
  EXPECT_EQ(handle_.file, nullptr);
  EXPECT_EQ(handle_.skipDuplicates, 0u);
  EXPECT_EQ(handle_.skipCheck, 0u);
  EXPECT_EQ(handle_.checkMode, 0u);
  EXPECT_EQ(handle_.frameCount, 0u);
  EXPECT_EQ(handle_.prevCrc, 0u);
  // The slots hold the exported functions themselves, so a call through ops and a direct call are
  // interchangeable, and these tests use both.
  EXPECT_EQ(handle_.ops.configure, &VideoCRCCheckerConfigure);
  EXPECT_EQ(handle_.ops.destroy, &VideoCRCCheckerDestroy);
  EXPECT_EQ(handle_.ops.setCheckMode, &VideoCRCCheckerSetCRCCheckMode);
  EXPECT_EQ(handle_.ops.setLogMask, &VideoCRCCheckerSetLogMask);
  EXPECT_EQ(VideoCRCCheckerGetPrevCRC(&handle_), 0u);
  EXPECT_TRUE(framesig_test::LogLines().empty()) << "Init writes no message";
}

TEST_F(CheckerTest, InitMisrClearsThePreviousRecord) {
  memset(&handle_, 0x5A, sizeof handle_);
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  EXPECT_STREQ(handle_.kindTag, "MISR");
  const VideoMISRRecord zero = {};
  // Compares the raw bytes of the whole record, so a single member left at 0x5A fails.
  EXPECT_EQ(memcmp(&handle_.prevRecord, &zero, sizeof zero), 0);
  EXPECT_EQ(handle_.misrFrameNum, 0u);
  EXPECT_EQ(handle_.duplicateCount, 0u);
  EXPECT_EQ(VideoCRCCheckerGetPrevMISR(&handle_), 0u);

  // Written straight into the record to show which word the getter reads: the first dpbLuma word
  // of the first field.
  handle_.prevRecord.fields[0].dpbLuma[0] = 0x1234ABCDu;
  EXPECT_EQ(VideoCRCCheckerGetPrevMISR(&handle_), 0x1234ABCDu);
}

// An unknown kind is an error, yet Init still fills the parts common to both kinds. The slots that
// depend on the kind become null, so a caller that ignores the status must not call through them.
TEST_F(CheckerTest, InitRefusesUnknownKindButKeepsTheSharedSlots) {
  // All ones makes every pointer slot non-null beforehand, so the null slots below prove that Init
  // cleared them.
  memset(&handle_, 0xFF, sizeof handle_);
  EXPECT_EQ(VideoCRCCheckerInit(&handle_, 1, 2), VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_EQ(handle_.kind, 2u);
  EXPECT_EQ(handle_.generate, 1u);
  // The tag falls back to the CRC one for a kind that is not MISR.
  EXPECT_STREQ(handle_.kindTag, "YUVS");
  EXPECT_NE(handle_.ops.configure, nullptr);
  EXPECT_NE(handle_.ops.destroy, nullptr);
  EXPECT_NE(handle_.ops.setCheckMode, nullptr);
  EXPECT_NE(handle_.ops.setLogMask, nullptr);
  EXPECT_EQ(handle_.ops.getPendingCount, nullptr);
  EXPECT_EQ(handle_.ops.checkFrame, nullptr);
  EXPECT_EQ(handle_.ops.skipFrameCheck, nullptr);
  EXPECT_EQ(handle_.ops.getTotalCount, nullptr);
  EXPECT_EQ(handle_.ops.getPrev, nullptr);
  EXPECT_EQ(handle_.polynomial, 0u) << "no table for an unknown kind";

  // A sentinel: on failure the function must leave the caller's pointer alone.
  const char *out = "untouched";
  EXPECT_EQ(VideoCRCGetCRCFileInfo(&handle_, &out, VIDEO_CRC_INFO_EXTENSION),
            VIDEO_CRC_ERR_BAD_PARAM);
  EXPECT_STREQ(out, "untouched");
}

struct FileInfoCase {
  uint32_t kind;
  int32_t which;
  int32_t status;
  const char *text;  // expected *out; nullptr: left untouched
};

// Inherits handle_ from CheckerTest and adds one FileInfoCase per run.
class FileInfoTest : public CheckerTest, public ::testing::WithParamInterface<FileInfoCase> {};

TEST_P(FileInfoTest, GivesTheTableText) {
  const FileInfoCase &c = GetParam();
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, c.kind), VIDEO_CRC_OK);
  const char *out = "untouched";
  EXPECT_EQ(VideoCRCGetCRCFileInfo(&handle_, &out, c.which), c.status);
  EXPECT_STREQ(out, c.text != nullptr ? c.text : "untouched");
}

// The first four cases pair each kind with each valid selector. The last two use selectors just
// outside the range, 2 and -1, and expect the sentinel to survive.
INSTANTIATE_TEST_SUITE_P(
    Selectors, FileInfoTest,
    ::testing::Values(FileInfoCase{VIDEO_CRC_MODE_CRC, VIDEO_CRC_INFO_EXTENSION, 0, ".yuvs"},
                      FileInfoCase{VIDEO_CRC_MODE_CRC, VIDEO_CRC_INFO_KIND_NAME, 0, "CrcFile"},
                      FileInfoCase{VIDEO_CRC_MODE_MISR, VIDEO_CRC_INFO_EXTENSION, 0, ".misr"},
                      FileInfoCase{VIDEO_CRC_MODE_MISR, VIDEO_CRC_INFO_KIND_NAME, 0, "MisrFile"},
                      FileInfoCase{VIDEO_CRC_MODE_CRC, 2, VIDEO_CRC_ERR_BAD_PARAM, nullptr},
                      FileInfoCase{VIDEO_CRC_MODE_MISR, -1, VIDEO_CRC_ERR_BAD_PARAM, nullptr}));

TEST_F(CheckerTest, SettersAndDestroyTouchOnlyTheirField) {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  handle_.ops.setCheckMode(&handle_, 5);
  EXPECT_EQ(handle_.checkMode, 5u) << "any nonzero value selects search, stored unchanged";
  handle_.ops.setCheckMode(&handle_, VIDEO_CRC_CHECK_SEQUENTIAL);
  EXPECT_EQ(handle_.checkMode, 0u);

  // Set directly, so the getter is tested without checking a frame.
  handle_.prevCrc = 0xDEADBEEFu;
  handle_.frameCount = 9;
  EXPECT_EQ(VideoCRCCheckerGetPrevCRC(&handle_), 0xDEADBEEFu);

  VideoCRCCheckerHandle before;
  // memcpy also copies padding bytes, which a struct assignment need not do, so the memcmp below
  // can compare the whole handle.
  memcpy(&before, &handle_, sizeof before);
  handle_.ops.destroy(&handle_);  // never bound: nothing happens
  handle_.ops.destroy(&handle_);  // and again
  EXPECT_EQ(memcmp(&before, &handle_, sizeof before), 0);
}

class InterlaceTypeTest : public framesig_test::CrcCheckerTest {};

// The library exports the variable for its clients and never touches it:
// whatever they store there, recording and checking go the same way and the
// value stays.
TEST_F(InterlaceTypeTest, IsZeroAtLoadAndLeftToTheClient) {
  // Must come before the loop stores anything, and it relies on earlier tests in the same process
  // having put zero back.
  EXPECT_EQ(CRCMetaInterlaceType, 0);
  constexpr uint32_t kFirst = 0x11111111u;
  constexpr uint32_t kSecond = 0x22222222u;
  // Zero comes last, so the variable ends as it began for whatever test runs next.
  for (int32_t value : {3, -1, 0}) {
    CRCMetaInterlaceType = value;
    StartGenerating();
    int32_t match = 0;
    EXPECT_EQ(CheckForged(kFirst, &match), VIDEO_CRC_OK);
    EXPECT_EQ(CheckForged(kSecond, &match), VIDEO_CRC_OK);
    EXPECT_EQ(Recorded(), framesig_test::ReferenceText({kFirst, kSecond})) << value;
    // The text just recorded becomes the reference, so the same two CRCs in the same order must
    // both match.
    StartChecking(Recorded());
    EXPECT_EQ(CheckForged(kFirst, &match), VIDEO_CRC_OK);
    EXPECT_EQ(match, 1) << value;
    EXPECT_EQ(CheckForged(kSecond, &match), VIDEO_CRC_OK);
    EXPECT_EQ(match, 1) << value;
    // Read after both the recording and the checking pass, so a write by either would show.
    EXPECT_EQ(CRCMetaInterlaceType, value);
  }
}

}  // namespace
