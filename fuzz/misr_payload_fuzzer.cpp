// An arbitrary payload block (version, tags, buffer counts, flags) through
// the parse, a recording and a check against what was recorded.
//
// Input: the payload's bytes (padded with zeros to its size), then one byte
// of log mask. The payload lives in a heap block of exactly its size, so a
// read past its 800th byte is found.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "misr/misr_payload.h"
#include "stream_fixtures.h"

namespace {

using framesig_fuzz::Require;

constexpr size_t kPayloadSize = sizeof(VideoMISRPayload);
constexpr size_t kTitleSize = 168;

// A heap copy of the input's payload: a fresh one for every step, since the
// parse and the recording write into the client's payload.
struct PayloadCopy {
  PayloadCopy(const uint8_t *data, size_t size)
      : payload(static_cast<VideoMISRPayload *>(malloc(kPayloadSize))) {
    memset(payload, 0, kPayloadSize);
    memcpy(payload, data, size < kPayloadSize ? size : kPayloadSize);
  }
  ~PayloadCopy() { free(payload); }
  PayloadCopy(const PayloadCopy &) = delete;
  PayloadCopy &operator=(const PayloadCopy &) = delete;

  VideoMISRPayload *payload;
};

int32_t CheckOnce(const std::string &dir, const std::string &name, int32_t mode,
                  const uint8_t *data, size_t size, int32_t *match) {
  PayloadCopy copy(data, size);
  framesig_test::Checker checker(0, VIDEO_CRC_MODE_MISR);
  Require(checker.ConfigureReference(dir, name) == VIDEO_CRC_OK, "the recorded file binds");
  checker.handle().ops.setCheckMode(&checker.handle(), mode);
  return checker.Check(*copy.payload, match);
}

std::string Bytes(const VideoMISRPayload &payload, uint8_t logMask) {
  std::string bytes(reinterpret_cast<const char *>(&payload), kPayloadSize);
  return bytes + static_cast<char>(logMask);
}

void WriteSeeds(const char *dir) {
  using framesig_fuzz::WriteSeed;
  using framesig_test::MakePayload;
  WriteSeed(dir, "one-buffer", Bytes(MakePayload(5, 0, 1), VIDEO_CRC_LOG_INFO));
  WriteSeed(dir, "second-field", Bytes(MakePayload(5, 1, 3, true), 15));
  VideoMISRPayload eight = MakePayload(5, 2, 8, true);
  eight.record.fields[1].bufferCount = 8;
  WriteSeed(dir, "eight-buffers", Bytes(eight, VIDEO_CRC_LOG_MISR_DUMP));
  VideoMISRPayload flags = MakePayload(5, 3, 4, true);
  flags.pictureFlags = 0x31;
  flags.pixelFormat = 0x30323449u;
  WriteSeed(dir, "flags", Bytes(flags, VIDEO_CRC_LOG_INFO));
  VideoMISRPayload version = MakePayload(5, 4, 2);
  version.version = 0x00010001u;
  WriteSeed(dir, "version-1.1", Bytes(version, 5));
  VideoMISRPayload tags = MakePayload(5, 5, 2, true);
  tags.entries[1].tag = 0;
  WriteSeed(dir, "unknown-tag", Bytes(tags, VIDEO_CRC_LOG_INFO));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return framesig_fuzz::WriteSeedsWhenAsked(WriteSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static framesig_fuzz::ReferenceFile output(".misr");
  const std::string dir = output.directory();
  const std::string name = output.name();
  VideoCRCCheckerSetLogMask(size > kPayloadSize ? data[kPayloadSize] : VIDEO_CRC_LOG_INFO);

  PayloadCopy original(data, size);
  const VideoMISRPayload &given = *original.payload;
  const uint32_t buffers = given.record.fields[0].bufferCount;
  const bool version10 = given.version == VIDEO_MISR_PAYLOAD_VERSION;

  {
    PayloadCopy parsed(data, size);
    const int32_t status = VideoMISRParsePayload(parsed.payload);
    Require(status == (version10 ? VIDEO_CRC_OK : VIDEO_CRC_ERR_MISR_VERSION),
            "the parse refuses exactly the versions other than 1.0");
  }

  // Record the payload.
  PayloadCopy recorded(data, size);
  int32_t match = -1;
  int32_t status;
  {
    framesig_test::Checker checker(1, VIDEO_CRC_MODE_MISR);
    Require(checker.ConfigureOutput(dir, name) == VIDEO_CRC_OK, "the output file is created");
    status = checker.Check(*recorded.payload, &match);
  }
  Require(match == (status == VIDEO_CRC_OK ? 1 : 0), "the match flag follows the status");
  const std::string file = framesig_fuzz::Contents(output.path());
  if (buffers > VIDEO_MISR_MAX_BUFFERS) {
    Require(status == VIDEO_CRC_ERR_BAD_PARAM, "more than eight buffers are refused");
    Require(file.size() == kTitleSize, "a refused frame writes nothing");
    return 0;
  }
  Require(status == (version10 ? VIDEO_CRC_OK : VIDEO_CRC_ERR_MISR_VERSION),
          "recording returns the parse's status");

  // The lines written: one per buffer, two with second-field lines.
  const VideoMISRRecord &record = recorded.payload->record;
  const bool secondLines = (recorded.payload->pictureFlags & 3u) == 0 &&
                           record.fields[1].dpbLuma[0] != 0 && record.fields[1].dpbChroma[0] != 0;
  const uint32_t lines = buffers * (secondLines ? 2 : 1);
  size_t newlines = 0;
  for (char c : file) {
    newlines += c == '\n' ? 1 : 0;
  }
  Require(newlines == 1 + lines, "the set has one line per buffer and field");

  // What was recorded checks back against the same payload.
  status = CheckOnce(dir, name, VIDEO_CRC_CHECK_SEQUENTIAL, data, size, &match);
  if (buffers == 0) {
    Require(status == VIDEO_CRC_ERR_BAD_PARAM && match == 0, "a frame without buffers fails");
    return 0;
  }
  // The second field is compared over its own bufferCount, which the parse
  // leaves as the client gave it, while the file holds second-field lines
  // for the first field's buffers only: a payload naming more second-field
  // buffers than first-field ones cannot check back against its recording.
  if (secondLines && given.record.fields[1].bufferCount > buffers) {
    return 0;
  }
  Require(status == VIDEO_CRC_OK && match == 1, "a recorded frame checks back sequentially");
  // The search takes a set's first-field lines as consecutive lines, so it
  // finds a set with second-field lines only when it compares one buffer.
  const bool singleBuffer = (given.pictureFlags & 0x30u) != 0;
  if (!secondLines || buffers == 1 || singleBuffer) {
    status = CheckOnce(dir, name, VIDEO_CRC_CHECK_SEARCH, data, size, &match);
    Require(status == VIDEO_CRC_OK && match == 1, "a recorded frame is found by the search");
  }
  return 0;
}
