/*
 * Builds decoder payloads, reference text, and handles bound to a file in dir_. Payloads and
 * reference lines describe the same default picture, so both carry the same signatures when made
 * from the same MisrBuffer values. A test calls BindReference or BindOutput first and then Check
 * for each frame.
 */
#include "misr_fixtures.h"

#include <stdio.h>
#include <string.h>

namespace framesig_test {

namespace {

constexpr uint32_t kPairsPerEntry = 4;

void FillEntry(VideoMISREntry &entry, uint32_t tag, const std::vector<MisrBuffer> &buffers,
               bool opb) {
  entry.tag = tag;
  // Luma and chroma alternate, so buffer 1 fills pairs[2] and pairs[3]. Buffers after the fourth
  // are left out, although bufferCount still counts them.
  for (uint32_t j = 0; j < buffers.size() && j < kPairsPerEntry; ++j) {
    entry.pairs[2 * j] = opb ? buffers[j].opbLuma : buffers[j].dpbLuma;
    entry.pairs[2 * j + 1] = opb ? buffers[j].opbChroma : buffers[j].dpbChroma;
  }
}

}  // namespace

const char kMisrTitle[] =
    "Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, "
    "width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC\n";

VideoMISRPayload MisrPayload(const MisrFrame &frame) {
  VideoMISRPayload payload;
  memset(&payload, 0, sizeof payload);
  payload.pixelFormat = frame.pixelFormat;
  payload.pictureFlags = frame.pictureFlags;
  payload.version = frame.version;
  VideoMISRRecord &record = payload.record;
  record.width = kWidth;
  record.height = kHeight;
  record.cropWidth = kWidth;
  record.cropHeight = kHeight;
  record.bitDepthY = frame.bitDepthY;
  record.bitDepthC = frame.bitDepthC;
  record.fields[0].bufferCount = static_cast<uint32_t>(frame.first.size());
  record.fields[1].bufferCount = static_cast<uint32_t>(frame.second.size());
  FillEntry(payload.entries[0], VIDEO_MISR_TAG_DPB, frame.first, false);
  FillEntry(payload.entries[1], VIDEO_MISR_TAG_OPB, frame.first, true);
  // Without a second field, entries 2 and 3 stay zero from the memset, tag included.
  if (!frame.second.empty()) {
    FillEntry(payload.entries[2], VIDEO_MISR_TAG_DPB, frame.second, false);
    FillEntry(payload.entries[3], VIDEO_MISR_TAG_OPB, frame.second, true);
  }
  return payload;
}

std::string MisrLine(uint32_t frameNum, const MisrBuffer &b) {
  char line[160];
  // The sizes written here must follow kWidth and kHeight. The longest possible line has 82
  // characters, so the buffer does not cut it off.
  snprintf(line, sizeof line, "%u, %08x, %08x, %08x, %08x, 352, 288, 352, 288, 0, 0, 8, 8",
           frameNum, b.dpbLuma, b.dpbChroma, b.opbLuma, b.opbChroma);
  return line;
}

std::string MisrReference(const std::vector<std::string> &lines) {
  std::string text = kMisrTitle;
  for (const std::string &line : lines) {
    text += line + "\n";
  }
  return text;
}

void MisrHandleTest::TearDown() {
  VideoCRCCheckerDestroy(&handle_);
  LogTest::TearDown();
}

void MisrHandleTest::BindReference(const std::string &text, int32_t mode) {
  WriteFile(dir_.File("ref.misr"), text);
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  snprintf(handle_.fileName, sizeof handle_.fileName, "ref.misr");
  handle_.ops.setCheckMode(&handle_, mode);
  ASSERT_EQ(handle_.ops.configure(&handle_, dir_.path().c_str()), VIDEO_CRC_OK);
  // Messages from binding are dropped, so a test sees only what comes after it.
  ClearLog();
}

void MisrHandleTest::BindOutput() {
  ASSERT_EQ(VideoCRCCheckerInit(&handle_, 1, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  snprintf(handle_.fileName, sizeof handle_.fileName, "out.misr");
  snprintf(handle_.outputDir, sizeof handle_.outputDir, "%s", dir_.path().c_str());
  ASSERT_EQ(handle_.ops.configure(&handle_, ""), VIDEO_CRC_OK);
  ClearLog();
}

int32_t MisrHandleTest::Check(VideoMISRPayload *payload, int32_t *match, int32_t matchBefore) {
  *match = matchBefore;
  // The frame pointer is null because the signatures come in the payload. Presetting *match to a
  // value such as -1 lets a test see whether the check wrote to it.
  return handle_.ops.checkFrame(&handle_, nullptr, payload, 0, match);
}

const std::vector<SecondFieldCase> &SecondFieldTruthTable() {
  // Only the low two bits of the flags count: 0x30 & 3 is 0 and keeps the second-field lines,
  // while 1, 2 and 3 drop them even with both signatures set.
  static const std::vector<SecondFieldCase> table = {
      {true, true, 0, true},   {true, true, 0x30, true}, {true, false, 0, false},
      {false, true, 0, false}, {false, false, 0, false}, {true, true, 1, false},
      {true, true, 2, false},  {true, true, 3, false},
  };
  return table;
}

}  // namespace framesig_test
