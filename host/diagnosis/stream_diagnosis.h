// Gives every input frame and every reference entry of a checked stream one
// cause, while the frames arrive.
//
// The frames are aligned with the reference by the shortest edit script
// (fewest insertions and deletions). A frame that meets the next reference
// entry while nothing is pending is a match at once; after a divergence the
// frames wait, at most `window` of them, until the stream is back in step
// with the reference, and the run between is aligned as a whole. An
// insertion and a deletion of the same signature become one moved frame,
// an inserted frame equal to the previous frame a repeat, and an insertion
// next to a deletion a mismatch. Causes are reported in the order of the
// alignment, at most `window` frames behind the newest frame, so memory
// stays bounded by the window and the reference table.
#ifndef FRAMESIG_HOST_STREAM_DIAGNOSIS_H
#define FRAMESIG_HOST_STREAM_DIAGNOSIS_H

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "diagnosis/cause.h"
#include "diagnosis/edit_script.h"
#include "diagnosis/signature.h"

namespace framesig::host {

constexpr size_t kDefaultWindow = 256;

struct DiagnosisOptions {
  // How many frames a cause may wait behind the newest frame. Faults further
  // apart than this (a frame moved further, a longer burst of drops) are
  // told as the parts the window sees.
  size_t window = kDefaultWindow;
  // Reference entries that repeat the previous frame's signature are passed
  // over, not dropped, as the checker's skipDuplicates does.
  bool skipDuplicates = false;
};

class DiagnosisSink {
 public:
  virtual ~DiagnosisSink() = default;
  virtual void OnFrame(const FrameCause &cause) = 0;
  virtual void OnDropped(const DroppedEntry &entry) = 0;
};

class StreamDiagnosis {
 public:
  // reference and sink must outlive the diagnosis.
  StreamDiagnosis(const SignatureTable &reference, const DiagnosisOptions &options,
                  DiagnosisSink *sink);

  // The next input frame.
  void Add(const FrameKey &key);
  // The input has ended: every remaining cause is reported. With
  // wholeReference false (the input was cut short on purpose, or stopped on
  // a problem) the entries after the last aligned frame are not dropped:
  // nothing says whether they would have been shown.
  void Finish(bool wholeReference = true);

 private:
  enum class State {
    kOpen,        // not decided yet
    kMatch,       // a frame showing its entry
    kCompared,    // a frame not compared (wildcard) standing for its entry
    kNoCause,     // a frame not compared, with no entry
    kMismatch,    // insertion paired with the deletion next to it
    kRepeat,      // insertion equal to the previous frame
    kMoved,       // insertion paired with a deletion of its value
    kExtra,       // insertion left over
    kDropped,     // deletion left over
    kPairedAway,  // deletion taken by a moved or mismatched frame
    kPassedOver,  // deletion of a repeated entry under skipDuplicates
  };
  struct Op {
    EditStep::Kind kind;
    uint64_t frame;  // frame index; for a deletion, the frames before it
    uint64_t entry;  // entry index; for an insertion, the entries before it
    FrameKey key;    // the frame's key (match, insertion)
    uint64_t value;  // the entry's value (deletion)
    State state;
    uint64_t partner = 0;  // moved, mismatch: the entry; repeat: the frame repeated
    int64_t displacement = 0;
  };
  struct Sync {
    size_t frames;  // pending frames up to and including the one in step
    size_t entryEnd;
  };

  void MatchAtOnce(const FrameKey &key, uint64_t frame);
  void ResolveWindow();
  bool FindSync(Sync *sync) const;
  void CommitSegment(size_t frames, size_t entryEnd);
  std::vector<EditStep> Script(size_t frames, size_t entryEnd) const;
  void MarkPassedOver(size_t first);
  void PairMoved();
  void MarkRepeats(size_t first);
  void PairMismatches(size_t first);
  void SettleRest(size_t first);
  static bool Settled(const Op &op);
  void Emit(bool all);
  void EmitOp(const Op &op);

  const SignatureTable &reference_;
  const DiagnosisOptions options_;
  DiagnosisSink *sink_;
  uint64_t frames_ = 0;                  // frames added
  size_t nextEntry_ = 0;                 // first reference entry not yet aligned
  std::vector<FrameKey> pending_;        // frames not yet aligned, oldest first
  std::deque<Op> ops_;                   // aligned, not yet reported
  FrameKey lastKey_ = FrameKey::None();  // the last aligned frame
  uint64_t lastOrigin_ = 0;              // the frame it shows again, or itself
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_STREAM_DIAGNOSIS_H
