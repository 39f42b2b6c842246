// Two decodes of one stream compared frame by frame, without a golden: B's
// frames stand where a check has its reference. The frames are aligned by
// their full-frame hashes with the check's own alignment, so drops, repeats,
// moved and extra frames get the causes a check gives them; every aligned
// pair is identical, within tolerance or differs, with its planes' numbers.
#ifndef FRAMESIG_HOST_COMPARE_STREAM_COMPARE_H
#define FRAMESIG_HOST_COMPARE_STREAM_COMPARE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "compare/frame_difference.h"
#include "compare/tolerance.h"
#include "diagnosis/cause.h"
#include "diagnosis/stream_diagnosis.h"

namespace framesig::host {

// Frames of one layout one after another in memory.
struct FrameRun {
  const uint8_t *data = nullptr;
  uint64_t frames = 0;
  uint64_t frameBytes = 0;
  const uint8_t *Frame(uint64_t i) const { return data + i * frameBytes; }
};

struct CompareSettings {
  DiffSettings diff;
  Tolerance tolerance;
  size_t window = kDefaultWindow;
};

enum class PairResult {
  kNone,             // no pair: a repeated or extra frame of A
  kIdentical,        // every sample equal
  kWithinTolerance,  // differs, within every limit
  kDiffers,          // differs beyond a limit, or with no tolerance given
};

// "identical", "within tolerance", "differs"; "" for kNone.
const char *PairResultName(PairResult result);

struct ComparedFrame {
  uint64_t frame = 0;  // A's frame number
  FrameCause cause;    // its refIndex is B's frame number
  PairResult result = PairResult::kNone;
  std::vector<PlaneDifference> planes;  // of a pair that differs
  std::string broken;                   // the limit it breaks, beyond tolerance
};

struct CompareTally {
  uint64_t framesA = 0;
  uint64_t framesB = 0;
  uint64_t identical = 0;
  uint64_t withinTolerance = 0;
  uint64_t beyond = 0;  // pairs that differ beyond tolerance (or at all, with none)
  uint64_t causes[kCauseCount] = {};
  // Averaged tolerance: whether the stream's averages hold every limit.
  bool averagesWithin = true;
  std::string averagesBroken;
  StreamAverages averages;
  // Every frame paired with an identical or tolerated one, nothing dropped,
  // repeated, moved or extra.
  bool Passed() const;
  // "PASS", "FAIL: 3 differ beyond tolerance, 1 dropped".
  std::string Result() const;
};

class CompareListener {
 public:
  virtual ~CompareListener() = default;
  virtual void OnFrame(const ComparedFrame &frame) = 0;
  // A frame of B that no frame of A shows, before A's frame beforeFrame.
  virtual void OnDropped(const DroppedEntry &entry) = 0;
};

// Compares a with b, frame by frame in A's order, telling listener about
// every frame and dropped entry, and returns the tally. Both runs have the
// planes' layout.
CompareTally CompareStreams(const std::vector<PlaneRegion> &planes, const FrameRun &a,
                            const FrameRun &b, const CompareSettings &settings,
                            CompareListener *listener);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_STREAM_COMPARE_H
