// The causes of a checked stream, frame by frame: every frame is handed to
// the alignment with the reference (a sequential check) or to the look-up
// tally (a search), held until its cause is known, and released in input
// order, with the dropped reference entries between the frames they lie
// between. The queue holds no frame itself: its listener keeps each frame's
// payload until the frame is released, which is always the oldest one.
#ifndef FRAMESIG_HOST_CAUSE_QUEUE_H
#define FRAMESIG_HOST_CAUSE_QUEUE_H

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/cause.h"
#include "diagnosis/diagnosis_tally.h"
#include "diagnosis/frame_identity.h"
#include "diagnosis/search_tally.h"
#include "diagnosis/signature.h"
#include "diagnosis/stream_diagnosis.h"
#include "framesig.h"

namespace framesig::host {

struct CauseSettings {
  std::string reference;  // read again for the alignment
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  bool search = false;
  bool skipDuplicates = false;
  size_t window = kDefaultWindow;
};

// What the alignment (a sequential check) or the look-ups (a search) found.
struct CauseSummary {
  bool aligned = false;   // a sequential check: every aligned frame has a cause
  bool searched = false;  // a search: dropped and repeated entries only
  uint64_t causes[kCauseCount] = {};
  std::vector<uint64_t> dropped;   // entries no frame shows (or found)
  std::vector<uint64_t> repeated;  // search: entries found by more frames than the reference holds
  Divergence first;
  std::string paragraph;  // in plain words; empty when nothing is wrong
  std::string compact;    // "dropped ref 9; frame 16 repeat of 15"
  // Each run of faults as a headline names it ("reference frame 9
  // dropped"), in stream order, and how many faults came after the runs
  // listed.
  std::vector<std::string> faults;
  uint64_t unlistedFaults = 0;
};

class CauseListener {
 public:
  virtual ~CauseListener() = default;
  // The oldest frame not yet released goes on with its cause, in which
  // frames are numbered as they came in; a frame that got none (not
  // aligned, or no alignment at all) has a FrameCause with hasCause false.
  virtual void OnRelease(const FrameCause &cause) = 0;
  // A reference entry no frame shows, after every frame before it is
  // released; value is the entry's signature.
  virtual void OnDropped(const DroppedEntry &entry, uint64_t value) = 0;
};

class CauseQueue : private DiagnosisSink {
 public:
  // listener must outlive the queue.
  explicit CauseQueue(CauseListener *listener) : listener_(listener) {}
  CauseQueue(const CauseQueue &) = delete;
  CauseQueue &operator=(const CauseQueue &) = delete;

  // Starts giving frames causes (without it every frame is released at
  // once: a recording, or a reference that cannot be read again). A CRC
  // reference is read here, a MISR reference at the first frame with a set,
  // whose shape cuts it into sets. On a problem returns false with a
  // one-line *error.
  bool Open(const CauseSettings &settings, std::string *error);
  // The next input frame. Returns false, with *error, when the MISR
  // reference cannot be read at this frame: no frame gets a cause then. The
  // frame is taken either way.
  bool Add(const FrameIdentity &identity, std::string *error);
  // Releases every frame still held. wholeReference: the input was read to
  // its end, so the entries no frame reached are dropped.
  void Finish(bool wholeReference);
  CauseSummary Summary() const;

 private:
  struct Held {
    uint64_t frame;  // the frame's number in the input
    bool aligned;
    bool told;  // its cause has come
    FrameKey key;
    bool hasWords;
    MisrSignature words;
    FrameCause cause;
  };

  void OnFrame(const FrameCause &cause) override;
  void OnDropped(const DroppedEntry &entry) override;
  bool ReadMisrTable(const MisrShape &shape, std::string *error);
  void Start();
  void Release();
  uint64_t InputFrame(uint64_t aligned) const;

  CauseListener *listener_;
  CauseSettings settings_;
  bool active_ = false;
  bool tableRead_ = false;
  SignatureTable table_;
  std::vector<MisrSignature> misrWords_;  // each set's first buffer, for a mismatch's message
  std::unique_ptr<StreamDiagnosis> stream_;
  std::unique_ptr<SearchTally> search_;
  DiagnosisTally tally_;
  std::deque<Held> held_;
  uint64_t frames_ = 0;              // frames added
  uint64_t beforeStart_ = 0;         // frames added before the alignment started
  std::vector<uint64_t> unaligned_;  // frames it never saw after that, in order
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_CAUSE_QUEUE_H
