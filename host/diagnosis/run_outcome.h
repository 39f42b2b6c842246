// What a check or a recording came to, told by the causes of its frames:
// whether it passed, how many frames match and fail, its faults a line each
// and the one-line headline that every front end shows ("FAIL: reference
// frame 9 dropped; frame 16 repeats frame 15 (23 of 24 frames match)").
// The library's own statuses are counted beside them for the callers of
// its contract and decide the pass, as its contract defines it; where the
// frames have causes they decide no count and no word of the headline,
// since after one fault the library says "reference ended" for every later
// frame.
#ifndef FRAMESIG_HOST_RUN_OUTCOME_H
#define FRAMESIG_HOST_RUN_OUTCOME_H

#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "checker/verdict.h"
#include "diagnosis/cause.h"
#include "diagnosis/cause_queue.h"

namespace framesig::host {

// What the run knows beside its frames.
struct RunFacts {
  bool recording = false;
  std::string reference;         // a recording's reference, as its pass names it
  bool needsComparison = false;  // a check passes only when it compared some frame
  // Entries left after the last frame of a sequential check that fail it.
  uint64_t notReached = 0;
  std::string error;  // the problem that stopped the run
  // A whole-stream MD5 check: the stream's MD5 and the reference's, in
  // hexadecimal; they alone decide it, unless frames were compared with a
  // per-frame reference too, which must pass as well.
  bool streamChecked = false;
  std::string streamMd5;
  std::string expectedStreamMd5;
};

struct Outcome {
  bool passed = false;
  uint64_t matched = 0;             // frames that match their reference frame (a search: found)
  uint64_t failed = 0;              // frames with a fault
  std::vector<std::string> faults;  // a line per run of faults, in stream order
  uint64_t unlistedFaults = 0;      // faults after the lines listed
  std::string headline;             // "PASS (all 24 frames passed)", "FAIL: ...", "ERROR (...)"
};

class RunOutcome {
 public:
  // Each frame with the library's verdict and its cause (hasCause false
  // where it has none), in input order.
  void Frame(Verdict verdict, const FrameCause &cause);

  uint64_t frames() const { return frames_; }
  // Frames of each library verdict.
  uint64_t Count(Verdict verdict) const { return counts_[static_cast<int>(verdict)]; }
  // Frames the library compared with a reference entry.
  uint64_t compared() const { return compared_; }
  // Frames the library's verdicts fail.
  uint64_t LibraryFailed() const;
  // Frames with a fault so far: a cause other than a match, or no cause and
  // a failing library verdict.
  uint64_t faulty() const { return faultFrames_ + uncaused_; }

  // causes: what the alignment or the search found (neither: no causes, as
  // when the reference cannot be read again).
  Outcome Judge(const RunFacts &facts, const CauseSummary &causes) const;

 private:
  // Consecutive frames that fail by their library verdict and have no cause.
  struct Run {
    uint64_t first;
    uint64_t last;
    Verdict verdict;
  };
  std::vector<std::string> UncausedLines(const char *(*name)(Verdict)) const;

  uint64_t frames_ = 0;
  std::array<uint64_t, kVerdictCount> counts_ = {};
  uint64_t compared_ = 0;
  uint64_t uncaused_ = 0;     // failing frames without a cause
  uint64_t faultFrames_ = 0;  // frames whose cause is a fault
  std::vector<Run> runs_;     // the first runs of uncaused failures
  uint64_t unlisted_ = 0;     // uncaused failures after them
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_RUN_OUTCOME_H
