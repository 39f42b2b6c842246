// What a stream's causes add up to: counts per cause, the first divergence,
// the dropped entries, and the faults in plain words.
#ifndef FRAMESIG_HOST_DIAGNOSIS_TALLY_H
#define FRAMESIG_HOST_DIAGNOSIS_TALLY_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "diagnosis/cause.h"

namespace framesig::host {

struct Divergence {
  bool found = false;
  bool hasFrame = false;  // a frame diverged; otherwise an entry was dropped first
  uint64_t frame = 0;
  bool hasRefIndex = false;
  uint64_t refIndex = 0;
  Cause cause = Cause::kMatch;  // the frame's, or kDropped
};

class DiagnosisTally {
 public:
  void AddFrame(const FrameCause &cause);
  void AddDropped(const DroppedEntry &entry);

  uint64_t Count(Cause cause) const { return counts_[static_cast<int>(cause)]; }
  uint64_t Faults() const;
  const Divergence &firstDivergence() const { return first_; }
  const std::vector<uint64_t> &dropped() const { return dropped_; }

  // "reference frame 9 was never shown (dropped); frame 16 repeats frame
  // 15"; empty when nothing is wrong. Runs of one kind are told as ranges,
  // and after a number of faults the rest are counted.
  std::string Paragraph() const;
  // The same faults, compactly: "dropped ref 9; frame 16 repeat of 15".
  std::string Compact() const;
  // Each run as a headline names it: "reference frame 9 dropped", "frame 16
  // repeats frame 15", "frame 4 differs from reference frame 4: expected
  // 1A2B3C4D, got 5E6F7A8B".
  std::vector<std::string> FaultLines() const;
  // Faults after the runs listed.
  uint64_t unlisted() const { return unlisted_; }

 private:
  // Consecutive faults of one kind, told together.
  struct Run {
    Cause cause;
    uint64_t first;  // first frame (first entry for dropped)
    uint64_t last;
    uint64_t refFirst;  // mismatch, moved: the entry of the first frame
    uint64_t origin;    // repeat: the frame shown again
    int64_t displacement;
    bool hasSignatures;  // mismatch: the first frame's CRCs
    uint32_t expected;
    uint32_t actual;
    bool hasMisrSignatures;  // mismatch: the first frame's first-buffer MISR signatures
    MisrSignature expectedMisr;
    MisrSignature actualMisr;
  };
  void AddFault(const Run &fault);
  static std::string Range(const char *one, const char *many, uint64_t first, uint64_t last);
  static std::string Plain(const Run &run);
  static std::string Short(const Run &run);
  static std::string Line(const Run &run);
  std::string Join(std::string (*tell)(const Run &), const char *more) const;

  uint64_t counts_[kCauseCount] = {};
  Divergence first_;
  std::vector<uint64_t> dropped_;
  std::vector<Run> runs_;  // the first kListedRuns runs
  uint64_t unlisted_ = 0;  // faults after them
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_DIAGNOSIS_TALLY_H
