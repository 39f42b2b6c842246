/*
 * Drives a CRC checker handle through generating and checking runs in dir_, with frames made to
 * have a chosen CRC. A test calls StartGenerating or StartChecking first, which destroys the
 * current handle and binds a new one, and then passes frames to the handle's own checkFrame.
 * CheckForged takes its frame from Forged and goes through CheckFrame like any other frame.
 */
#include "crc_test_support.h"

#include <stdio.h>

#include "crc_oracle.h"

namespace framesig_test {

const VideoCRCFrameInfo kForgedInfo = {48, 16, 48, 16, 16, 48, 0, 0};

std::string ReferenceText(const std::vector<uint32_t> &values) {
  std::string text;
  for (uint32_t value : values) {
    char line[16];
    snprintf(line, sizeof line, "%08X\n", value);
    text += line;
  }
  return text;
}

std::string Address(const void *address) {
  char text[32];
  snprintf(text, sizeof text, "%p", address);
  return text;
}

void CrcCheckerTest::TearDown() {
  VideoCRCCheckerDestroy(&handle_);
  LogTest::TearDown();
}

void CrcCheckerTest::StartGenerating() {
  VideoCRCCheckerDestroy(&handle_);
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 1, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  snprintf(handle_.fileName, sizeof handle_.fileName, "%s", kFileName);
  snprintf(handle_.outputDir, sizeof handle_.outputDir, "%s", dir_.path().c_str());
  ASSERT_EQ(handle_.ops.configure(&handle_, ""), VIDEO_CRC_OK);
  ClearLog();  // the binding's own message
}

void CrcCheckerTest::StartChecking(const std::string &text, uint32_t checkMode,
                                   uint32_t skipDuplicates) {
  VideoCRCCheckerDestroy(&handle_);
  WriteFile(dir_.File(kFileName), text);
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  snprintf(handle_.fileName, sizeof handle_.fileName, "%s", kFileName);
  handle_.skipDuplicates = skipDuplicates;
  handle_.ops.setCheckMode(&handle_, static_cast<int32_t>(checkMode));
  ASSERT_EQ(handle_.ops.configure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
}

const uint8_t *CrcCheckerTest::Forged(uint32_t crc) {
  // An empty vector means this CRC was not asked for yet. Pointers handed out stay valid while
  // other CRCs are added, because the nodes of a std::map do not move.
  std::vector<uint8_t> &frame = forged_[crc];
  if (frame.empty()) {
    frame.resize(DescribedFrameSize(kForgedInfo, true));
    FillPattern(frame.data(), frame.size(), crc);
    ForgeTwoPlaneCrc(frame.data(), kForgedInfo, crc);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(OracleFrameCrc(frame.data(), kForgedInfo, true), crc) << "forging failed";
  }
  return frame.data();
}

int32_t CrcCheckerTest::CheckForged(uint32_t crc, int32_t *match) {
  return CheckFrame(Forged(crc), kForgedInfo, true, match);
}

int32_t CrcCheckerTest::CheckFrame(const uint8_t *frame, const VideoCRCFrameInfo &info,
                                   bool semiPlanar, int32_t *match) {
  // The copy keeps shared constants such as kForgedInfo out of reach of writes through the
  // pointer.
  VideoCRCFrameInfo copy = info;
  return handle_.ops.checkFrame(&handle_, frame, &copy, semiPlanar ? 1 : 0, match);
}

}  // namespace framesig_test
