// Shared by the CRC check and query tests: a fixture that binds a CRC
// checker in a fresh directory, and frames whose CRC is chosen by the test.
#ifndef FRAMESIG_TESTS_CRC_TEST_SUPPORT_H
#define FRAMESIG_TESTS_CRC_TEST_SUPPORT_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "framesig.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace framesig_test {

// Two-plane 48 x 16 frames (stride 48, plane height 16) whose CRC the test
// chooses: patterned bytes with the V pass's last four samples forged.
extern const VideoCRCFrameInfo kForgedInfo;

// "%08X\n" of each value: the reference a generating checker writes.
std::string ReferenceText(const std::vector<uint32_t> &values);
// "%p" of an address, as the library's messages print it.
std::string Address(const void *address);

class CrcCheckerTest : public LogTest {
 protected:
  static constexpr const char *kFileName = "clip.yuvs";

  void TearDown() override;

  // A generating checker writing dir_/clip.yuvs.
  void StartGenerating();
  // A checking checker reading dir_/clip.yuvs, which holds text.
  void StartChecking(const std::string &text, uint32_t checkMode = VIDEO_CRC_CHECK_SEQUENTIAL,
                     uint32_t skipDuplicates = 0);
  std::string Recorded() const { return ReadFile(dir_.File(kFileName)); }

  // The forged frame whose CRC is crc; the same buffer on every call.
  const uint8_t *Forged(uint32_t crc);
  // Checks the forged frame of crc through the handle's table.
  int32_t CheckForged(uint32_t crc, int32_t *match);
  int32_t CheckFrame(const uint8_t *frame, const VideoCRCFrameInfo &info, bool semiPlanar,
                     int32_t *match);

  TempDir dir_;
  VideoCRCCheckerHandle handle_ = {};

 private:
  std::map<uint32_t, std::vector<uint8_t>> forged_;
};

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_CRC_TEST_SUPPORT_H
