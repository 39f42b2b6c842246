/*
 * Generates frames and payloads purely from a stream number and an index, and wraps a checker
 * handle whose operations are reached through its function table. Both generators start from Mix,
 * so no state is carried from one call to the next. A Checker initialises its handle when
 * constructed, is configured for output or for a reference, then takes frames or payloads, and
 * destroys the handle at the end.
 */
#include "stream_fixtures.h"

#include <stdio.h>
#include <string.h>

#include "mix_hash.h"

namespace framesig_test {

namespace {

// index * 64 + slot keeps the inputs of different frames apart while slot stays below 64. The
// highest slot used here is 31, word 7 of entry 3, and frame 1 starts at 64.
uint32_t Signature(uint32_t stream, uint32_t index, uint32_t slot) {
  // Never 0: a zero second-field value would change how the set is read.
  return Mix(stream * 0x9E3779B9u ^ Mix(index * 64u + slot)) | 1u;
}

void FillEntry(VideoMISREntry &entry, uint32_t tag, uint32_t stream, uint32_t index,
               uint32_t slot) {
  entry.tag = tag;
  for (uint32_t word = 0; word < 8; ++word) {
    entry.pairs[word] = Signature(stream, index, slot * 8 + word);
  }
}

}  // namespace

Nv12Frame MakeFrame(uint32_t stream, uint32_t index) {
  Nv12Frame frame;
  frame.info = {kFrameWidth,  kFrameHeight, kFrameWidth, kFrameHeight,
                kFrameHeight, kFrameWidth,  0,           0};
  // Luma plus half as much chroma: 64 * 48 * 3 / 2 = 4608 bytes.
  frame.bytes.resize(kFrameWidth * kFrameHeight * 3 / 2);
  uint32_t state = Mix(stream * 0x9E3779B9u + index + 1);
  for (uint8_t &byte : frame.bytes) {
    // A linear congruential step that relies on unsigned wraparound. The top byte is used because
    // the low bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return frame;
}

VideoMISRPayload MakePayload(uint32_t stream, uint32_t index, uint32_t buffers, bool secondField) {
  VideoMISRPayload payload;
  // Clears whatever is not set below; without a second field, entries 2 and 3 stay zero.
  memset(&payload, 0, sizeof payload);
  payload.pixelFormat = VIDEO_MISR_PIXEL_FORMAT_NV12;
  payload.version = VIDEO_MISR_PAYLOAD_VERSION;
  VideoMISRRecord &record = payload.record;
  record.width = 1920;
  record.height = 1088;
  record.cropWidth = 1920;
  record.cropHeight = 1080;
  record.bitDepthY = VIDEO_MISR_BITDEPTH_8;
  record.bitDepthC = VIDEO_MISR_BITDEPTH_10;
  record.fields[0].bufferCount = buffers;
  FillEntry(payload.entries[0], VIDEO_MISR_TAG_DPB, stream, index, 0);
  FillEntry(payload.entries[1], VIDEO_MISR_TAG_OPB, stream, index, 1);
  if (secondField) {
    FillEntry(payload.entries[2], VIDEO_MISR_TAG_DPB, stream, index, 2);
    FillEntry(payload.entries[3], VIDEO_MISR_TAG_OPB, stream, index, 3);
  }
  return payload;
}

Checker::Checker(uint32_t generate, uint32_t kind) {
  VideoCRCCheckerInit(&handle_, generate, kind);
}

Checker::~Checker() {
  handle_.ops.destroy(&handle_);
}

int32_t Checker::ConfigureOutput(const std::string &outputDir, const std::string &fileName) {
  // snprintf cuts a name that is too long for the handle's array and still terminates it.
  snprintf(handle_.outputDir, sizeof handle_.outputDir, "%s", outputDir.c_str());
  snprintf(handle_.fileName, sizeof handle_.fileName, "%s", fileName.c_str());
  return handle_.ops.configure(&handle_, "");
}

int32_t Checker::ConfigureReference(const std::string &refDir, const std::string &fileName) {
  snprintf(handle_.fileName, sizeof handle_.fileName, "%s", fileName.c_str());
  return handle_.ops.configure(&handle_, refDir.c_str());
}

int32_t Checker::Check(Nv12Frame &frame, int32_t *match) {
  *match = -1;
  return handle_.ops.checkFrame(&handle_, frame.bytes.data(), &frame.info, 1, match);
}

int32_t Checker::Check(VideoMISRPayload &payload, int32_t *match) {
  *match = -1;
  // A payload brings its signatures with it, so no pixel buffer is passed and the fourth argument
  // is 0 instead of 1.
  return handle_.ops.checkFrame(&handle_, nullptr, &payload, 0, match);
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // One past the line feed, so the line keeps it. "a\nb" gives "a\n" and "b", and an empty text
    // gives no lines.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

}  // namespace framesig_test
