// What a run came to, as every front end tells it: the headline and the
// counts from the causes, the library's verdicts beside them. Each case is a
// stream of frames with their library verdicts and causes, as the cause
// queue gives them; the headlines are written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/run_outcome.h"

namespace framesig_test {
namespace {

using framesig::host::Cause;
using framesig::host::CauseSummary;
using framesig::host::FrameCause;
using framesig::host::Outcome;
using framesig::host::RunFacts;
using framesig::host::RunOutcome;
using framesig::host::Verdict;

// What the run is told about one frame. Frames without a cause still carry kMatch in the cause
// field, so a count of matches has to look at hasCause first.
struct Frame {
  Verdict verdict;
  bool hasCause;
  Cause cause;
};

// The first four fields are the input and the rest is what Judge must return for it; the
// description only labels a failure.
struct OutcomeCase {
  const char *what;
  std::vector<Frame> frames;
  CauseSummary causes;  // what the queue found besides the frames
  RunFacts facts;
  bool passed;
  uint64_t matched;
  uint64_t failed;
  std::string headline;
};

constexpr Frame kMatch = {Verdict::kMatch, true, Cause::kMatch};
// After a fault the library's sequential contract ends the reference.
constexpr Frame kEndedMatch = {Verdict::kReferenceEnded, true, Cause::kMatch};
constexpr Frame kEndedRepeat = {Verdict::kReferenceEnded, true, Cause::kRepeat};
// The library calls this frame a reorder, yet its cause is a match, so it counts as matched: the
// case with a dropped reference frame relies on that.
constexpr Frame kReorderMatch = {Verdict::kReorder, true, Cause::kMatch};
// Counts as neither matched nor failed: three matches and two skipped frames give 3 matched, 0
// failed and a pass.
constexpr Frame kSkipped = {Verdict::kSkipped, false, Cause::kMatch};
constexpr Frame kNotFound = {Verdict::kMismatch, false, Cause::kMatch};
constexpr Frame kEnded = {Verdict::kReferenceEnded, false, Cause::kMatch};
constexpr Frame kRecorded = {Verdict::kRecorded, false, Cause::kMatch};
constexpr Frame kUnsupported = {Verdict::kUnsupported, false, Cause::kMatch};

// A summary with the alignment flag set and only its match count filled in. The unlisted number
// stands for faults that have no text in the list; the headline adds them to those it leaves out.
CauseSummary Aligned(std::vector<std::string> faults, uint64_t matched, uint64_t unlisted = 0) {
  CauseSummary summary;
  summary.aligned = true;
  summary.causes[static_cast<int>(Cause::kMatch)] = matched;
  summary.faults = std::move(faults);
  summary.unlistedFaults = unlisted;
  return summary;
}

// Sets no match count, so in the search case the 3 matched and 2 failed have to come from the
// frames themselves.
CauseSummary Searched(std::vector<std::string> faults) {
  CauseSummary summary;
  summary.searched = true;
  summary.faults = std::move(faults);
  return summary;
}

// Facts of a checking run. With needsComparison set, the case of four skipped frames expects a
// failure, although no frame in it failed.
RunFacts Check(uint64_t notReached = 0) {
  RunFacts facts;
  facts.needsComparison = true;
  facts.notReached = notReached;
  return facts;
}

RunFacts Record() {
  RunFacts facts;
  facts.recording = true;
  // This name comes back in the headline of a recording that passes.
  facts.reference = "ref.yuvs";
  return facts;
}

// Expands run lengths into single frames, in order, so positions in the result are the frame
// numbers in the headlines. In the first case 9 + 1 + 6 frames come before the repeat, which makes
// it frame 16, counting from 0.
std::vector<Frame> Frames(std::initializer_list<std::pair<Frame, int>> runs) {
  std::vector<Frame> frames;
  for (const auto &[frame, count] : runs) {
    frames.insert(frames.end(), static_cast<size_t>(count), frame);
  }
  return frames;
}

TEST(RunOutcomeTest, TellsTheRunByItsCauses) {
  // In the first case the causes match 9 + 1 + 6 + 7 = 23 of 24 frames, while the library's
  // verdicts fail 1 + 6 + 1 + 7 = 15. In the second, the headline names three of the four listed
  // faults; the fourth and the 7 unlisted make "8 more faults".
  const OutcomeCase cases[] = {
      {"a drop and a repeat: the library's 15 failed frames are no count of it",
       Frames({{kMatch, 9},
               {kReorderMatch, 1},
               {kEndedMatch, 6},
               {kEndedRepeat, 1},
               {kEndedMatch, 7}}),
       Aligned({"reference frame 9 dropped", "frame 16 repeats frame 15"}, 23), Check(), false, 23,
       1, "FAIL: reference frame 9 dropped; frame 16 repeats frame 15 (23 of 24 frames match)"},
      {"more faults than a headline names", Frames({{kMatch, 2}, {kEndedRepeat, 4}}),
       Aligned({"a", "b", "c", "d"}, 2, 7), Check(), false, 2, 4,
       "FAIL: a; b; c; 8 more faults (2 of 6 frames match)"},
      {"skipped frames are counted apart", Frames({{kMatch, 3}, {kSkipped, 2}}), Aligned({}, 3),
       Check(), true, 3, 0, "PASS (all 5 frames passed)"},
      {"every frame skipped", Frames({{kSkipped, 4}}), Aligned({}, 0), Check(), false, 0, 0,
       "FAIL (no frame was compared)"},
      {"a search: frames not found, and an entry no frame found",
       Frames({{kMatch, 2}, {kNotFound, 2}, {kMatch, 1}}),
       Searched({"reference frame 7 never found"}), Check(), false, 3, 2,
       "FAIL: frames 2-3 not found in the reference; reference frame 7 never found (3 of 5 frames "
       "found)"},
      {"no causes (a reference read through a pipe): the library's verdicts",
       Frames({{kMatch, 2}, {kEnded, 3}}), CauseSummary(), Check(4), false, 2, 3,
       "FAIL: frames 2-4 reference ended; 4 reference entries were not reached (no causes: 3 of 5 "
       "frames failed by their library status)"},
      {"a recording", Frames({{kRecorded, 4}}), CauseSummary(), Record(), true, 0, 0,
       "PASS (4 frames recorded into ref.yuvs)"},
      {"a recording with a frame the library does not take",
       Frames({{kRecorded, 1}, {kUnsupported, 1}, {kRecorded, 1}}), CauseSummary(), Record(), false,
       0, 1, "FAIL: frame 1 unsupported (2 of 3 frames recorded)"},
  };
  for (const OutcomeCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own object, because it gathers the frames given to it; they all go in,
    // in stream order, before Judge is called.
    RunOutcome run;
    for (const Frame &frame : c.frames) {
      FrameCause cause;
      cause.hasCause = frame.hasCause;
      cause.cause = frame.cause;
      run.Frame(frame.verdict, cause);
    }
    const Outcome outcome = run.Judge(c.facts, c.causes);
    EXPECT_EQ(outcome.passed, c.passed);
    EXPECT_EQ(outcome.matched, c.matched);
    EXPECT_EQ(outcome.failed, c.failed);
    // The whole text is compared, so a change to its wording, separators or frame ranges has to be
    // made in the table too.
    EXPECT_EQ(outcome.headline, c.headline);
  }
}

// An error is the run's outcome, whatever its frames said.
TEST(RunOutcomeTest, AnErrorIsTheHeadline) {
  // The only frame matches by its verdict and the summary lists no faults, so the error text alone
  // can turn this run into a failure.
  RunOutcome run;
  run.Frame(Verdict::kMatch, FrameCause{});
  RunFacts facts = Check();
  facts.error = "cannot read input: Input/output error";
  const Outcome outcome = run.Judge(facts, Aligned({}, 1));
  EXPECT_FALSE(outcome.passed);
  EXPECT_EQ(outcome.headline, "ERROR (cannot read input: Input/output error)");
}

}  // namespace
}  // namespace framesig_test
