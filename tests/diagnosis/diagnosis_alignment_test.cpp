// Properties of the alignment against an exhaustive search on small inputs,
// and the bounded delay of a streaming diagnosis.
#include <stdint.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnosis/stream_diagnosis.h"
#include "diagnosis_recorder.h"

namespace framesig::host {
namespace {

// The most frames that any alignment of a with b keeps in place, by trying
// every way of matching, skipping a frame or skipping an entry.
size_t MostMatches(const std::vector<uint32_t> &a, size_t i, const std::vector<uint32_t> &b,
                   size_t j) {
  if (i == a.size() || j == b.size()) {
    return 0;
  }
  size_t best = std::max(MostMatches(a, i + 1, b, j), MostMatches(a, i, b, j + 1));
  if (a[i] == b[j]) {
    best = std::max(best, 1 + MostMatches(a, i + 1, b, j + 1));
  }
  return best;
}

struct Outcome {
  std::vector<DiagnosisRecorder::Event> events;
  size_t matches = 0;
};

Outcome Diagnose(const std::vector<uint32_t> &input, const std::vector<uint32_t> &reference,
                 size_t window) {
  SignatureTable table;
  for (uint32_t value : reference) {
    table.Add(value);
  }
  DiagnosisOptions options;
  options.window = window;
  DiagnosisRecorder recorder;
  StreamDiagnosis diagnosis(table, options, &recorder);
  for (uint32_t value : input) {
    diagnosis.Add(FrameKey::Of(value));
    ++recorder.framesAdded;
  }
  diagnosis.Finish();
  Outcome outcome;
  outcome.events = recorder.events;
  for (const DiagnosisRecorder::Event &event : recorder.events) {
    outcome.matches += event.isFrame && event.frame.cause == Cause::kMatch ? 1 : 0;
  }
  return outcome;
}

// Every frame once, in order; every entry exactly once (matched, taken by a
// mismatched or moved frame, or dropped); matches in order on both sides
// and of equal signatures; repeats equal to the frame before.
void ExpectConsistent(const Outcome &outcome, const std::vector<uint32_t> &input,
                      const std::vector<uint32_t> &reference) {
  std::vector<int> entryUses(reference.size(), 0);
  uint64_t nextFrame = 0;
  int64_t lastMatchedEntry = -1;
  for (const DiagnosisRecorder::Event &event : outcome.events) {
    if (!event.isFrame) {
      ASSERT_LT(event.dropped.refIndex, reference.size());
      ++entryUses[event.dropped.refIndex];
      continue;
    }
    const FrameCause &cause = event.frame;
    ASSERT_EQ(cause.frame, nextFrame++);
    ASSERT_TRUE(cause.hasCause);
    if (cause.hasRefIndex) {
      ASSERT_LT(cause.refIndex, reference.size());
      ++entryUses[cause.refIndex];
    }
    switch (cause.cause) {
      case Cause::kMatch:
        EXPECT_EQ(input[cause.frame], reference[cause.refIndex]);
        EXPECT_GT(static_cast<int64_t>(cause.refIndex), lastMatchedEntry);
        lastMatchedEntry = static_cast<int64_t>(cause.refIndex);
        break;
      case Cause::kMoved:
        EXPECT_EQ(input[cause.frame], reference[cause.refIndex]);
        break;
      case Cause::kMismatch:
        EXPECT_NE(input[cause.frame], reference[cause.refIndex]);
        break;
      case Cause::kRepeat:
        ASSERT_GT(cause.frame, 0u);
        EXPECT_EQ(input[cause.frame], input[cause.frame - 1]);
        EXPECT_EQ(input[cause.frame], input[cause.repeatOf]);
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(nextFrame, input.size());
  for (size_t e = 0; e < reference.size(); ++e) {
    EXPECT_EQ(entryUses[e], 1) << "entry " << e;
  }
}

std::vector<uint32_t> RandomRun(std::mt19937 *random, size_t length, uint32_t letters) {
  std::vector<uint32_t> run(length);
  for (uint32_t &value : run) {
    value = (*random)() % letters;
  }
  return run;
}

constexpr size_t kLongestSmall = 7;
constexpr uint32_t kLetters = 3;
constexpr int kRounds = 400;

TEST(Alignment, KeepsAsManyFramesInPlaceAsAnyAlignmentCould) {
  std::mt19937 random(13);
  for (int round = 0; round < kRounds; ++round) {
    const std::vector<uint32_t> input =
        RandomRun(&random, random() % (kLongestSmall + 1), kLetters);
    const std::vector<uint32_t> reference =
        RandomRun(&random, random() % (kLongestSmall + 1), kLetters);
    const Outcome outcome = Diagnose(input, reference, kDefaultWindow);
    SCOPED_TRACE(::testing::PrintToString(input) + " against " +
                 ::testing::PrintToString(reference));
    ExpectConsistent(outcome, input, reference);
    // Fewest insertions and deletions is most frames in place.
    EXPECT_EQ(outcome.matches, MostMatches(input, 0, reference, 0));
  }
}

TEST(Alignment, StaysConsistentInEveryWindow) {
  std::mt19937 random(29);
  for (size_t window : {1, 2, 3, 5}) {
    for (int round = 0; round < kRounds; ++round) {
      const std::vector<uint32_t> input = RandomRun(&random, random() % 20, kLetters + 2);
      const std::vector<uint32_t> reference = RandomRun(&random, random() % 20, kLetters + 2);
      SCOPED_TRACE("window " + std::to_string(window) + ": " + ::testing::PrintToString(input) +
                   " against " + ::testing::PrintToString(reference));
      ExpectConsistent(Diagnose(input, reference, window), input, reference);
    }
  }
}

// A long stream with faults scattered far apart: each is found as in a
// short one, and every cause comes at most the window behind the newest
// frame.
TEST(Alignment, StreamsWithinTheWindow) {
  constexpr size_t kFrames = 20000;
  constexpr size_t kWindow = 16;
  constexpr size_t kSpacing = 997;
  std::vector<uint32_t> reference(kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    reference[i] = static_cast<uint32_t>(i * 2654435761u);
  }
  std::vector<uint32_t> input;
  std::vector<uint64_t> droppedWanted;
  std::vector<uint64_t> repeatsWanted;
  for (size_t i = 0; i < kFrames; ++i) {
    const size_t phase = i % kSpacing;
    if (phase == 100) {
      droppedWanted.push_back(i);
      continue;
    }
    input.push_back(reference[i]);
    if (phase == 500) {
      repeatsWanted.push_back(input.size());
      input.push_back(reference[i]);
    }
  }
  const Outcome outcome = Diagnose(input, reference, kWindow);
  ExpectConsistent(outcome, input, reference);
  std::vector<uint64_t> dropped;
  std::vector<uint64_t> repeats;
  for (const DiagnosisRecorder::Event &event : outcome.events) {
    if (!event.isFrame) {
      dropped.push_back(event.dropped.refIndex);
      continue;
    }
    if (event.frame.cause == Cause::kRepeat) {
      repeats.push_back(event.frame.frame);
    }
    EXPECT_LE(event.framesAdded, event.frame.frame + kWindow + 1) << "frame " << event.frame.frame;
  }
  EXPECT_EQ(dropped, droppedWanted);
  EXPECT_EQ(repeats, repeatsWanted);
}

// A wide window full of faults: more edits than a script is looked for, so
// the frames are taken one by one against the entries at their positions.
TEST(Alignment, WideWindowOfFaultsFallsBackToPositions) {
  constexpr size_t kFrames = 12000;
  constexpr size_t kWindow = 5000;
  std::vector<uint32_t> reference(kFrames);
  std::vector<uint32_t> input(kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    reference[i] = static_cast<uint32_t>(2 * i);
    input[i] = static_cast<uint32_t>(2 * i + 1);
  }
  const Outcome outcome = Diagnose(input, reference, kWindow);
  ExpectConsistent(outcome, input, reference);
  size_t inPlace = 0;
  for (const DiagnosisRecorder::Event &event : outcome.events) {
    inPlace += event.isFrame && event.frame.cause == Cause::kMismatch &&
                       event.frame.refIndex == event.frame.frame
                   ? 1
                   : 0;
  }
  EXPECT_EQ(inPlace, kFrames);
}

}  // namespace
}  // namespace framesig::host
