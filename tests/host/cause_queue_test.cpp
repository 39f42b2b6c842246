// host::CauseQueue: frames are released in input order, each with its cause
// numbered as the frames came in, the dropped entries between the frames
// they lie between, and whatever is still held at the end.
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "diagnosis/cause_queue.h"
#include "diagnosis/reference_table.h"
#include "gtest/gtest.h"
#include "misr_fixtures.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

using framesig::host::CauseListener;
using framesig::host::CauseName;
using framesig::host::CauseQueue;
using framesig::host::CauseSettings;
using framesig::host::DroppedEntry;
using framesig::host::FrameCause;
using framesig::host::FrameIdentity;
using framesig::host::FrameKey;

// Every release and dropped entry, in the order the queue gave them.
class Events : public CauseListener {
 public:
  void OnRelease(const FrameCause &cause) override {
    const uint64_t frame = released_++;
    std::string event = "frame " + std::to_string(frame) + ": ";
    if (!cause.hasCause) {
      events.push_back(event + "-");
      return;
    }
    EXPECT_EQ(cause.frame, frame) << "causes number the frames as they came in";
    event += CauseName(cause.cause);
    if (cause.cause == framesig::host::Cause::kRepeat) {
      event += " of " + std::to_string(cause.repeatOf);
    }
    events.push_back(event);
  }
  void OnDropped(const DroppedEntry &entry, uint64_t value) override {
    char text[64];
    snprintf(text, sizeof text, "dropped ref %llu (%llx)",
             static_cast<unsigned long long>(entry.refIndex),
             static_cast<unsigned long long>(value));
    events.push_back(text);
  }

  std::vector<std::string> events;

 private:
  uint64_t released_ = 0;
};

FrameIdentity Shown(uint64_t crc) {
  FrameIdentity identity;
  identity.key = FrameKey::Of(crc);
  return identity;
}

// A skipped CRC frame: it stands for whatever entry it meets.
FrameIdentity Skipped() {
  FrameIdentity identity;
  identity.key = FrameKey::Wildcard();
  return identity;
}

// A frame the alignment never sees (a skipped MISR frame).
FrameIdentity Unaligned() {
  FrameIdentity identity = Skipped();
  identity.aligned = false;
  return identity;
}

struct QueueCase {
  const char *name;
  std::vector<uint32_t> reference;
  bool open;  // false: a recording, or a reference that cannot be read again
  std::vector<FrameIdentity> input;
  std::vector<std::string> events;  // after Finish
};

void PrintTo(const QueueCase &c, std::ostream *os) {
  *os << c.name;
}

class CauseQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(CauseQueueTest, ReleasesEveryFrameInInputOrder) {
  const QueueCase &c = GetParam();
  TempDir dir;
  std::string text;
  for (uint32_t crc : c.reference) {
    char line[16];
    snprintf(line, sizeof line, "%08X\n", crc);
    text += line;
  }
  WriteFile(dir.File("ref.yuvs"), text);
  Events events;
  CauseQueue queue(&events);
  CauseSettings settings;
  settings.reference = dir.File("ref.yuvs");
  std::string error;
  if (c.open) {
    ASSERT_TRUE(queue.Open(settings, &error)) << error;
  }
  for (const FrameIdentity &identity : c.input) {
    EXPECT_TRUE(queue.Add(identity, &error)) << error;
  }
  queue.Finish(true);
  EXPECT_EQ(events.events, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, CauseQueueTest,
    ::testing::Values(
        QueueCase{"InStep",
                  {0x11, 0x22, 0x33},
                  true,
                  {Shown(0x11), Shown(0x22), Shown(0x33)},
                  {"frame 0: match", "frame 1: match", "frame 2: match"}},
        QueueCase{"ADroppedEntryBetweenItsFrames",
                  {0x11, 0x22, 0x33, 0x44},
                  true,
                  {Shown(0x11), Shown(0x33), Shown(0x44)},
                  {"frame 0: match", "dropped ref 1 (22)", "frame 1: match", "frame 2: match"}},
        QueueCase{"EntriesNoFrameReachedAtTheEnd",
                  {0x11, 0x22, 0x33},
                  true,
                  {Shown(0x11)},
                  {"frame 0: match", "dropped ref 1 (22)", "dropped ref 2 (33)"}},
        QueueCase{"ASkippedFrameTakesItsEntryWithoutACause",
                  {0x11, 0x22, 0x33},
                  true,
                  {Shown(0x11), Skipped(), Shown(0x33)},
                  {"frame 0: match", "frame 1: -", "frame 2: match"}},
        QueueCase{"FramesTheAlignmentNeverSeesKeepTheirPlace",
                  {0x11, 0x22},
                  true,
                  {Unaligned(), Shown(0x11), Unaligned(), Shown(0x11), Shown(0x22)},
                  {"frame 0: -", "frame 1: match", "frame 2: -", "frame 3: repeat of 1",
                   "frame 4: match"}},
        QueueCase{"HeldFramesWaitForTheirCauses",
                  {0x11, 0x22, 0x33, 0x44},
                  true,
                  {Shown(0x11), Shown(0x99), Shown(0x33), Shown(0x44)},
                  {"frame 0: match", "frame 1: mismatch", "frame 2: match", "frame 3: match"}},
        QueueCase{
            "NotOpened", {0x11}, false, {Shown(0x11), Shown(0x22)}, {"frame 0: -", "frame 1: -"}}),
    [](const ::testing::TestParamInfo<QueueCase> &param) { return param.param.name; });

TEST(CauseQueue, FinishReleasesTheFramesStillHeld) {
  TempDir dir;
  WriteFile(dir.File("ref.yuvs"), "00000011\n00000022\n00000033\n");
  Events events;
  CauseQueue queue(&events);
  CauseSettings settings;
  settings.reference = dir.File("ref.yuvs");
  std::string error;
  ASSERT_TRUE(queue.Open(settings, &error)) << error;
  for (uint32_t crc : {0x11u, 0x99u, 0x98u}) {
    queue.Add(Shown(crc), &error);
  }
  // The two frames out of step wait for the stream to come back in step.
  EXPECT_EQ(events.events, (std::vector<std::string>{"frame 0: match"}));
  queue.Finish(true);
  EXPECT_EQ(events.events,
            (std::vector<std::string>{"frame 0: match", "frame 1: mismatch", "frame 2: mismatch"}));
  EXPECT_TRUE(queue.Summary().aligned);
  EXPECT_EQ(queue.Summary().causes[static_cast<int>(framesig::host::Cause::kMismatch)], 2u);
}

TEST(CauseQueue, ASearchTellsTheEntriesNoFrameFoundAndThoseFoundTooOften) {
  TempDir dir;
  WriteFile(dir.File("ref.yuvs"), "00000011\n00000022\n00000033\n");
  Events events;
  CauseQueue queue(&events);
  CauseSettings settings;
  settings.reference = dir.File("ref.yuvs");
  settings.search = true;
  std::string error;
  ASSERT_TRUE(queue.Open(settings, &error)) << error;
  for (uint32_t crc : {0x33u, 0x33u}) {
    queue.Add(Shown(crc), &error);
  }
  // A search keeps the library's verdicts: its frames have no causes to
  // wait for.
  EXPECT_EQ(events.events, (std::vector<std::string>{"frame 0: -", "frame 1: -"}));
  queue.Finish(true);
  const framesig::host::CauseSummary summary = queue.Summary();
  EXPECT_TRUE(summary.searched);
  EXPECT_EQ(summary.dropped, (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(summary.repeated, (std::vector<uint64_t>{2}));
}

// A MISR reference is read at the first frame with a set; the frames before
// it are released at once and still count for the numbers of later frames.
TEST(CauseQueue, AMisrReferenceIsReadAtTheFirstFrameWithASet) {
  const MisrBuffer a = {0xa1, 0xa2, 0xa3, 0xa4};
  const MisrBuffer b = {0xb1, 0xb2, 0xb3, 0xb4};
  TempDir dir;
  const std::string reference = dir.File("ref.misr");
  WriteFile(reference, MisrReference({MisrLine(0, a), MisrLine(1, b)}));
  framesig::host::MisrShape shape;
  shape.buffers = 1;
  framesig::host::SignatureTable sets;
  std::string error;
  ASSERT_TRUE(framesig::host::ReadMisrReference(reference, shape, &sets, &error)) << error;
  auto withSet = [&](uint64_t key) {
    FrameIdentity identity = Shown(key);
    identity.hasShape = true;
    identity.shape = shape;
    return identity;
  };
  FrameIdentity noSet;
  noSet.hasShape = true;  // a payload that names no buffer

  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "readable" : "missing");
    Events events;
    CauseQueue queue(&events);
    CauseSettings settings;
    settings.kind = VIDEO_CRC_MODE_MISR;
    settings.reference = readable ? reference : dir.File("missing.misr");
    ASSERT_TRUE(queue.Open(settings, &error)) << error;
    EXPECT_TRUE(queue.Add(noSet, &error));
    error.clear();
    EXPECT_EQ(queue.Add(withSet(sets[0]), &error), readable);
    EXPECT_EQ(error.find("missing.misr") != std::string::npos, !readable) << error;
    for (const FrameIdentity &identity : {withSet(sets[0]), withSet(sets[1])}) {
      EXPECT_TRUE(queue.Add(identity, &error)) << error;
    }
    queue.Finish(true);
    const std::vector<std::string> expected =
        readable ? std::vector<std::string>{"frame 0: -", "frame 1: match", "frame 2: repeat of 1",
                                            "frame 3: match"}
                 : std::vector<std::string>{"frame 0: -", "frame 1: -", "frame 2: -", "frame 3: -"};
    EXPECT_EQ(events.events, expected);
  }
}

}  // namespace
}  // namespace framesig_test
