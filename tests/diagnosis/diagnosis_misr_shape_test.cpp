// A MISR frame's identity covers what the library compares of its set and
// nothing else: a frame that differs from its recorded set in one word is a
// match exactly when the library's own check says so.
#include <stdint.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnosis/misr_key.h"
#include "diagnosis/reference_table.h"
#include "diagnosis/stream_diagnosis.h"
#include "diagnosis_recorder.h"
#include "framesig.h"
#include "misr_fixtures.h"
#include "temp_dir.h"

namespace framesig::host {
namespace {

using framesig_test::MisrBuffer;
using framesig_test::MisrFrame;
using framesig_test::TempDir;

constexpr uint32_t kOtherFormat = 0x30323449;  // "I420"
constexpr int kSets = 6;

struct ShapeCase {
  const char *name;
  uint32_t pictureFlags;
  uint32_t pixelFormat;
  bool secondField;
  void (*change)(VideoMISRPayload *payload);  // one word of the frame
  bool compared;                              // whether the library compares that word
};

void PrintTo(const ShapeCase &c, std::ostream *os) {
  *os << c.name;
}

void OpbLuma(VideoMISRPayload *p) {
  p->entries[1].pairs[0] ^= 1;
}
void SecondBufferDpbLuma(VideoMISRPayload *p) {
  p->entries[0].pairs[2] ^= 1;
}
void SecondFieldDpbLuma(VideoMISRPayload *p) {
  p->entries[2].pairs[0] ^= 1;
}
void CropX(VideoMISRPayload *p) {
  p->record.cropX += 2;
}
void Width(VideoMISRPayload *p) {
  p->record.width += 2;
}

const ShapeCase kCases[] = {
    {"OpbOfNv12", 0, VIDEO_MISR_PIXEL_FORMAT_NV12, false, OpbLuma, true},
    {"OpbOfAnotherFormat", 0, kOtherFormat, false, OpbLuma, false},
    {"OpbUnderFlag", 1, VIDEO_MISR_PIXEL_FORMAT_NV12, false, OpbLuma, false},
    {"SecondBuffer", 0, VIDEO_MISR_PIXEL_FORMAT_NV12, false, SecondBufferDpbLuma, true},
    {"SecondBufferUnderSingleBuffer", 0x10, VIDEO_MISR_PIXEL_FORMAT_NV12, false,
     SecondBufferDpbLuma, false},
    {"SecondField", 0, VIDEO_MISR_PIXEL_FORMAT_NV12, true, SecondFieldDpbLuma, true},
    {"CropWindow", 0, VIDEO_MISR_PIXEL_FORMAT_NV12, true, CropX, true},
    {"Width", 0, VIDEO_MISR_PIXEL_FORMAT_NV12, true, Width, false},
};

VideoMISRPayload Payload(const ShapeCase &c, int n) {
  const uint32_t v = 0x10u * static_cast<uint32_t>(n + 1);
  MisrFrame frame;
  frame.pictureFlags = c.pictureFlags;
  frame.pixelFormat = c.pixelFormat;
  frame.first = {MisrBuffer{0x1000 + v, 0x2000 + v, 0x3000 + v, 0x4000 + v},
                 MisrBuffer{0x5000 + v, 0x6000 + v, 0x7000 + v, 0x8000 + v}};
  if (c.secondField) {
    frame.second = {MisrBuffer{0x9000 + v, 0xA000 + v, 0xB000 + v, 0xC000 + v},
                    MisrBuffer{0xD000 + v, 0xE000 + v, 0xF000 + v, 0x10000 + v}};
  }
  return framesig_test::MisrPayload(frame);
}

void Record(const TempDir &dir, const std::string &name,
            const std::vector<VideoMISRPayload> &payloads) {
  VideoCRCCheckerHandle handle;
  ASSERT_EQ(VideoCRCCheckerInit(&handle, 1, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  snprintf(handle.fileName, sizeof handle.fileName, "%s", name.c_str());
  snprintf(handle.outputDir, sizeof handle.outputDir, "%s", dir.path().c_str());
  ASSERT_EQ(handle.ops.configure(&handle, dir.path().c_str()), VIDEO_CRC_OK);
  for (VideoMISRPayload payload : payloads) {
    int32_t match = 0;
    ASSERT_EQ(handle.ops.checkFrame(&handle, nullptr, &payload, 0, &match), VIDEO_CRC_OK);
  }
  handle.ops.destroy(&handle);
}

// The library's verdict on the changed frame against its own recorded set.
bool LibraryMatches(const TempDir &dir, const ShapeCase &c) {
  Record(dir, "one.misr", {Payload(c, 3)});
  VideoCRCCheckerHandle handle;
  EXPECT_EQ(VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  snprintf(handle.fileName, sizeof handle.fileName, "one.misr");
  EXPECT_EQ(handle.ops.configure(&handle, dir.path().c_str()), VIDEO_CRC_OK);
  VideoMISRPayload changed = Payload(c, 3);
  c.change(&changed);
  int32_t match = 0;
  handle.ops.checkFrame(&handle, nullptr, &changed, 0, &match);
  handle.ops.destroy(&handle);
  return match == 1;
}

// The key of a frame as the command makes it: from the payload as the
// check left it, with the buffer counts it arrived with.
FrameKey KeyOf(VideoMISRPayload payload, MisrShape *shape) {
  const uint32_t first = payload.record.fields[0].bufferCount;
  const uint32_t second = payload.record.fields[1].bufferCount;
  VideoCRCCheckerHandle handle;
  EXPECT_EQ(VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  int32_t match = 0;
  handle.ops.checkFrame(&handle, nullptr, &payload, 0, &match);
  *shape = ShapeOf(payload, first, second);
  return FrameKey::Of(MisrFrameKey(payload.record, *shape));
}

class MisrShapes : public ::testing::TestWithParam<ShapeCase> {};

// The causes of a stream of keys against a reference, in order, as one line.
std::string Causes(const SignatureTable &table, const std::vector<FrameKey> &keys) {
  DiagnosisRecorder recorder;
  StreamDiagnosis diagnosis(table, DiagnosisOptions{}, &recorder);
  for (const FrameKey &key : keys) {
    diagnosis.Add(key);
  }
  diagnosis.Finish();
  std::string causes;
  for (const DiagnosisRecorder::Event &event : recorder.events) {
    causes += causes.empty() ? "" : " ";
    causes += event.isFrame ? std::string(CauseName(event.frame.cause)) + " " +
                                  std::to_string(event.frame.refIndex)
                            : "dropped " + std::to_string(event.dropped.refIndex);
  }
  return causes;
}

TEST_P(MisrShapes, ChangedWordMattersAsItDoesToTheLibrary) {
  const ShapeCase &c = GetParam();
  TempDir dir;
  ASSERT_EQ(LibraryMatches(dir, c), !c.compared) << "the table disagrees with the library";

  std::vector<VideoMISRPayload> recorded;
  for (int n = 0; n < kSets; ++n) {
    recorded.push_back(Payload(c, n));
  }
  Record(dir, "ref.misr", recorded);
  // Shown: sets 0 and 1, then 3 to 5 with the word changed; set 2 dropped.
  std::vector<FrameKey> keys;
  MisrShape shape;
  for (int n : {0, 1, 3, 4, 5}) {
    VideoMISRPayload payload = Payload(c, n);
    if (n >= 3) {
      c.change(&payload);
    }
    keys.push_back(KeyOf(payload, &shape));
  }
  SignatureTable table;
  std::string error;
  ASSERT_TRUE(ReadMisrReference(dir.File("ref.misr"), shape, &table, &error)) << error;
  ASSERT_EQ(table.size(), static_cast<size_t>(kSets));

  const std::string causes = Causes(table, keys);
  // A changed word the library compares makes sets 3 to 5 unrecognisable:
  // they stand where entries 2 to 4 are, and entry 5 is left over.
  EXPECT_EQ(causes, c.compared ? "match 0 match 1 mismatch 2 mismatch 3 mismatch 4 dropped 5"
                               : "match 0 match 1 dropped 2 match 3 match 4 match 5");
}

INSTANTIATE_TEST_SUITE_P(Words, MisrShapes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShapeCase> &param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace framesig::host

namespace framesig::host {
namespace {

// Frames of different numbers of buffers and fields, each numbered as a
// decoder numbers them.
struct SetsCase {
  const char *name;
  std::vector<size_t> buffers;  // of each frame's first field
  int secondFieldFrame;         // the frame with second-field signatures, or -1
  uint32_t pictureFlags;        // of every frame
};

VideoMISRPayload NumberedFrame(const SetsCase &c, size_t n) {
  MisrFrame frame;
  for (size_t k = 0; k < c.buffers[n]; ++k) {
    const uint32_t v = static_cast<uint32_t>(0x100 * (n + 1) + k);
    frame.first.push_back(MisrBuffer{0x1000 + v, 0x2000 + v, 0x3000 + v, 0x4000 + v});
    if (static_cast<int>(n) == c.secondFieldFrame) {
      frame.second.push_back(MisrBuffer{0x5000 + v, 0x6000 + v, 0x7000 + v, 0x8000 + v});
    }
  }
  frame.pictureFlags = c.pictureFlags;
  VideoMISRPayload payload = framesig_test::MisrPayload(frame);
  payload.record.frameNum = static_cast<uint32_t>(n);
  return payload;
}

class MisrSets : public ::testing::TestWithParam<SetsCase> {};

// The reference is read with the first frame's shape, as the command reads
// it; every later set is still found whole.
TEST_P(MisrSets, EachFrameMeetsItsOwnSet) {
  const SetsCase &c = GetParam();
  TempDir dir;
  std::vector<VideoMISRPayload> recorded;
  for (size_t n = 0; n < c.buffers.size(); ++n) {
    recorded.push_back(NumberedFrame(c, n));
  }
  Record(dir, "ref.misr", recorded);
  std::vector<FrameKey> keys;
  MisrShape first;
  for (size_t n = 0; n < c.buffers.size(); ++n) {
    MisrShape shape;
    keys.push_back(KeyOf(NumberedFrame(c, n), &shape));
    if (n == 0) {
      first = shape;
    }
  }
  SignatureTable table;
  std::string error;
  ASSERT_TRUE(ReadMisrReference(dir.File("ref.misr"), first, &table, &error)) << error;
  ASSERT_EQ(table.size(), c.buffers.size());

  EXPECT_EQ(Causes(table, keys), "match 0 match 1 match 2");
  EXPECT_EQ(Causes(table, {keys[0], keys[2]}), "match 0 dropped 1 match 2");
}

const SetsCase kSetsCases[] = {
    {"OneThreeTwoBuffers", {1, 3, 2}, -1, 0},
    {"SecondFieldLinesInTheMiddle", {1, 3, 2}, 1, 0},
    {"SecondFieldLinesFirst", {2, 1, 3}, 0, 0},
    // Flag bit 1 keeps the second field's signatures out of the file.
    {"SecondFieldWithoutLines", {1, 3, 2}, 1, 0x2},
};

INSTANTIATE_TEST_SUITE_P(Shapes, MisrSets, ::testing::ValuesIn(kSetsCases),
                         [](const ::testing::TestParamInfo<SetsCase> &param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace framesig::host
