/*
 * Counts a run's frames as they arrive and turns the counts, with the run's facts and the causes
 * found, into a pass or fail, fault lines and a headline. Frame has to be called once per input
 * frame and in order, since it numbers the frames itself and merges neighbours into runs. Judge
 * leaves the counters alone, so its result covers the frames given so far. The kind of run picks
 * the counts and fault lines; the pass rests on the error, the library's verdicts, entries not
 * reached, whether anything was compared, and a stream MD5 where one is checked.
 */
#include "diagnosis/run_outcome.h"

namespace framesig::host {

namespace {

// A run's uncaused failures are listed in this many runs; the rest counted.
constexpr size_t kListedRuns = 20;
// A headline names this many faults; the report lists them all.
constexpr size_t kHeadlineFaults = 3;

std::string Number(uint64_t value) {
  return std::to_string(value);
}

std::string Frames(uint64_t first, uint64_t last) {
  return first == last ? "frame " + Number(first) : "frames " + Number(first) + "-" + Number(last);
}

// In a search each frame is looked up on its own: its verdict is its cause.
const char *SearchWords(Verdict verdict) {
  return verdict == Verdict::kMismatch ? "not found in the reference" : VerdictName(verdict);
}

const char *UncausedWords(Verdict verdict) {
  return verdict == Verdict::kUnsupported ? "unsupported by the library" : VerdictName(verdict);
}

}  // namespace

// Every verdict is counted, but a frame with a cause goes no further: a failing verdict then adds
// no line and no uncaused failure. No frame is therefore in both faultFrames_ and uncaused_, which
// lets faulty() add the two.
void RunOutcome::Frame(Verdict verdict, const FrameCause &cause) {
  const uint64_t frame = frames_++;
  ++counts_[static_cast<int>(verdict)];
  if (VerdictCompared(verdict)) {
    ++compared_;
  }
  if (cause.hasCause) {
    faultFrames_ += cause.cause == Cause::kMatch ? 0 : 1;
    return;
  }
  if (!VerdictFails(verdict)) {
    return;
  }
  ++uncaused_;
  // A run grows only by the very next frame with the same verdict: uncaused mismatches at frames
  // 5, 6 and 8 give the runs 5-6 and 8.
  if (unlisted_ == 0 && !runs_.empty() && runs_.back().verdict == verdict &&
      runs_.back().last + 1 == frame) {
    runs_.back().last = frame;
  } else if (unlisted_ == 0 && runs_.size() < kListedRuns) {
    runs_.push_back(Run{frame, frame, verdict});
  } else {
    // Counts frames, not runs: three neighbouring failures after the last listed run add 3.
    ++unlisted_;
  }
}

uint64_t RunOutcome::LibraryFailed() const {
  uint64_t failed = 0;
  for (int v = 0; v < kVerdictCount; ++v) {
    failed += VerdictFails(static_cast<Verdict>(v)) ? counts_[v] : 0;
  }
  return failed;
}

std::vector<std::string> RunOutcome::UncausedLines(const char *(*name)(Verdict)) const {
  std::vector<std::string> lines;
  for (const Run &run : runs_) {
    lines.push_back(Frames(run.first, run.last) + " " + name(run.verdict));
  }
  return lines;
}

Outcome RunOutcome::Judge(const RunFacts &facts, const CauseSummary &causes) const {
  Outcome outcome;
  const std::string frames = Number(frames_);
  if (facts.streamChecked && facts.error.empty() && compared_ != 0) {
    // A per-frame reference beside the stream's MD5: the frames are judged
    // as any check's, and the stream's MD5 must match as well.
    RunFacts frameFacts = facts;
    // With this cleared the inner call skips both stream branches, so the recursion ends after one
    // step and the frames are judged further down.
    frameFacts.streamChecked = false;
    frameFacts.needsComparison = true;
    outcome = Judge(frameFacts, causes);
    if (facts.streamMd5 != facts.expectedStreamMd5) {
      outcome.faults.insert(outcome.faults.begin(),
                            "the stream's MD5 differs from the reference's");
      // The inner call has already built a headline. A PASS is replaced by a bare FAIL, while a
      // FAIL keeps its words and gets a second bracket. outcome.failed stays the inner count, so
      // it can be 0 on a run that fails here.
      outcome.headline = (outcome.passed ? "FAIL (" : outcome.headline + " (") +
                         "the MD5 of the stream is " + facts.streamMd5 + "; the reference's is " +
                         facts.expectedStreamMd5 + ")";
      outcome.passed = false;
    }
    return outcome;
  }
  if (facts.streamChecked && facts.error.empty()) {
    outcome.passed = facts.streamMd5 == facts.expectedStreamMd5;
    // One MD5 covers the whole stream and cannot tell which frame differs, so a mismatch fails
    // them all.
    outcome.failed = outcome.passed ? 0 : frames_;
    outcome.headline = std::string(outcome.passed ? "PASS" : "FAIL") + " (the MD5 of the " +
                       frames + " frames' stream is " + facts.streamMd5 + "; the reference's is " +
                       facts.expectedStreamMd5 + ")";
    if (!outcome.passed) {
      outcome.faults.push_back("the stream's MD5 differs from the reference's");
    }
    return outcome;
  }
  const uint64_t skipped = Count(Verdict::kSkipped);
  std::string count;
  if (facts.recording) {
    outcome.faults = UncausedLines(&VerdictName);
    outcome.unlistedFaults = unlisted_;
    outcome.failed = LibraryFailed();
    count = Number(Count(Verdict::kRecorded)) + " of " + frames + " frames recorded";
  } else if (causes.aligned) {
    outcome.faults = causes.faults;
    const std::vector<std::string> uncaused = UncausedLines(&UncausedWords);
    outcome.faults.insert(outcome.faults.end(), uncaused.begin(), uncaused.end());
    outcome.unlistedFaults = causes.unlistedFaults + unlisted_;
    outcome.matched = causes.causes[static_cast<int>(Cause::kMatch)];
    // A dropped reference entry is not an input frame: it can appear among the faults without
    // adding to this count.
    outcome.failed = faulty();
    // Where the causes find no fault, the library's verdict still stands.
    if (outcome.faults.empty() && outcome.unlistedFaults == 0 && LibraryFailed() != 0) {
      // Otherwise the headline would say FAIL and name nothing. With 24 matching causes and 2
      // failing verdicts this gives "FAIL: 2 frames failed by their library status, though their
      // causes match (24 of 24 frames match)".
      outcome.faults.push_back(Number(LibraryFailed()) +
                               " frames failed by their library status, though their causes match");
      outcome.failed = LibraryFailed();
    }
    count = Number(outcome.matched) + " of " + frames + " frames match";
  } else {
    const bool searched = causes.searched;
    // Without causes the library's verdicts are all there is to say.
    outcome.faults = UncausedLines(searched ? &SearchWords : &VerdictName);
    outcome.unlistedFaults = unlisted_;
    if (searched) {
      outcome.faults.insert(outcome.faults.end(), causes.faults.begin(), causes.faults.end());
    } else if (facts.notReached != 0) {
      outcome.faults.push_back(Number(facts.notReached) + " reference entries were not reached");
    }
    outcome.matched = Count(Verdict::kMatch);
    outcome.failed = LibraryFailed();
    count = searched ? Number(outcome.matched) + " of " + frames + " frames found"
                     : "no causes: " + Number(outcome.failed) + " of " + frames +
                           " frames failed by their library status";
  }
  if (skipped != 0 && !facts.recording) {
    count += ", " + Number(skipped) + " skipped";
  }
  // The library's verdicts decide the pass, as its contract defines it;
  // the causes tell what went wrong.
  const bool nothingCompared = facts.needsComparison && compared_ == 0;
  outcome.passed =
      facts.error.empty() && LibraryFailed() == 0 && facts.notReached == 0 && !nothingCompared;
  // Without an error or either of these, a run can only have failed because nothing was compared;
  // that case has no fault to name and gets its own headline.
  const bool faulty = LibraryFailed() != 0 || facts.notReached != 0;
  if (!facts.error.empty()) {
    outcome.headline = "ERROR (" + facts.error + ")";
  } else if (outcome.passed) {
    outcome.headline = facts.recording
                           ? "PASS (" + frames + " frames recorded into " + facts.reference + ")"
                           : "PASS (all " + frames + " frames passed)";
  } else if (!faulty && nothingCompared) {
    outcome.headline = "FAIL (no frame was compared)";
  } else {
    std::string named;
    for (size_t i = 0; i < outcome.faults.size() && i < kHeadlineFaults; ++i) {
      named += (i == 0 ? "" : "; ") + outcome.faults[i];
    }
    // Lines past the third and unlisted faults are added up: 5 lines and 4 unlisted faults read "6
    // more faults".
    const uint64_t more =
        (outcome.faults.size() > kHeadlineFaults ? outcome.faults.size() - kHeadlineFaults : 0) +
        outcome.unlistedFaults;
    if (more != 0) {
      named += "; " + Number(more) + " more faults";
    }
    outcome.headline = "FAIL: " + named + " (" + count + ")";
  }
  return outcome;
}

}  // namespace framesig::host
