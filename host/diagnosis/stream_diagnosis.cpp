#include "diagnosis/stream_diagnosis.h"

#include <algorithm>

namespace framesig::host {

namespace {

bool IsAligned(EditStep::Kind kind) {
  return kind == EditStep::Kind::kMatch;
}

// An edit script with more edits than this is not looked for (its search
// keeps a number of diagonals that grows with the square of the edits).
constexpr size_t kMostEdits = 1024;
// How many of the newest pending frames are tried as the point where the
// stream is back in step with the reference.
constexpr size_t kSyncCandidates = 64;

// One frame of look-ahead is the least that tells a drop from a mismatch.
DiagnosisOptions WithWindow(DiagnosisOptions options) {
  options.window = std::max<size_t>(options.window, 1);
  return options;
}

}  // namespace

StreamDiagnosis::StreamDiagnosis(const SignatureTable &reference, const DiagnosisOptions &options,
                                 DiagnosisSink *sink)
    : reference_(reference), options_(WithWindow(options)), sink_(sink) {}

void StreamDiagnosis::Add(const FrameKey &key) {
  const uint64_t frame = frames_++;
  if (pending_.empty() && nextEntry_ < reference_.size() && key.Matches(reference_[nextEntry_])) {
    MatchAtOnce(key, frame);
  } else {
    pending_.push_back(key);
    if (pending_.size() > options_.window) {
      ResolveWindow();
    }
  }
  Emit(false);
}

void StreamDiagnosis::Finish(bool wholeReference) {
  while (!pending_.empty()) {
    const size_t frames = pending_.size();
    const size_t rest = reference_.size() - nextEntry_;
    if (wholeReference && rest <= frames + options_.window) {
      CommitSegment(frames, reference_.size());
      break;
    }
    Sync sync;
    if (FindSync(&sync)) {
      CommitSegment(sync.frames, sync.entryEnd);
    } else {
      CommitSegment(frames, std::min(reference_.size(), nextEntry_ + frames));
    }
  }
  if (wholeReference && nextEntry_ < reference_.size()) {
    CommitSegment(0, reference_.size());
  }
  Emit(true);
}

void StreamDiagnosis::MatchAtOnce(const FrameKey &key, uint64_t frame) {
  Op op;
  op.kind = EditStep::Kind::kMatch;
  op.frame = frame;
  op.entry = nextEntry_;
  op.key = key;
  op.value = reference_[nextEntry_];
  op.state = key.kind == FrameKey::Kind::kWildcard ? State::kCompared : State::kMatch;
  ops_.push_back(op);
  ++nextEntry_;
  lastKey_ = key;
  lastOrigin_ = op.frame;
}

// The oldest pending frame is about to fall out of the window: align the
// pending frames up to the newest one that is in step with the reference,
// or, when none is, frame by frame with the entries at their positions.
void StreamDiagnosis::ResolveWindow() {
  Sync sync;
  if (FindSync(&sync)) {
    CommitSegment(sync.frames, sync.entryEnd);
    return;
  }
  const size_t frames = pending_.size();
  CommitSegment(frames, std::min(reference_.size(), nextEntry_ + frames));
}

// The newest pending frame whose signature stands in the reference within
// the window, at the entry nearest to where it would be without faults.
bool StreamDiagnosis::FindSync(Sync *sync) const {
  const size_t size = reference_.size();
  const size_t oldest = pending_.size() > kSyncCandidates ? pending_.size() - kSyncCandidates : 0;
  for (size_t t = pending_.size(); t > oldest; --t) {
    const FrameKey &key = pending_[t - 1];
    if (key.kind != FrameKey::Kind::kSignature) {
      continue;
    }
    const size_t low = nextEntry_;
    const size_t high = std::min(size, nextEntry_ + t + options_.window);
    if (low >= high) {
      continue;
    }
    const size_t expected = std::min(nextEntry_ + t - 1, high - 1);
    for (size_t distance = 0;; ++distance) {
      const bool below = expected >= low + distance;
      const bool above = expected + distance < high;
      if (!below && !above) {
        break;
      }
      if (below && reference_[expected - distance] == key.value) {
        *sync = Sync{t, expected - distance + 1};
        return true;
      }
      if (above && reference_[expected + distance] == key.value) {
        *sync = Sync{t, expected + distance + 1};
        return true;
      }
    }
  }
  return false;
}

std::vector<EditStep> StreamDiagnosis::Script(size_t frames, size_t entryEnd) const {
  const size_t entries = entryEnd - nextEntry_;
  std::vector<EditStep> steps;
  if (frames == 0 || entries == 0) {
    // Nothing to align: every entry is a deletion, every frame an insertion.
    for (size_t y = 0; y < entries; ++y) {
      steps.push_back({EditStep::Kind::kDelete, 0, y});
    }
    for (size_t x = 0; x < frames; ++x) {
      steps.push_back({EditStep::Kind::kInsert, x, 0});
    }
    return steps;
  }
  bool found = false;
  std::vector<EditStep> script = ShortestEditScript(pending_.data(), frames, reference_, nextEntry_,
                                                    entries, kMostEdits, &found);
  if (found) {
    return script;
  }
  // More faults than an edit script is worth looking for: frame by frame.
  return PositionalScript(pending_.data(), frames, reference_, nextEntry_, entries);
}

void StreamDiagnosis::CommitSegment(size_t frames, size_t entryEnd) {
  const uint64_t firstFrame = frames_ - pending_.size();
  const size_t first = ops_.size();
  for (const EditStep &step : Script(frames, entryEnd)) {
    Op op;
    op.kind = step.kind;
    op.frame = firstFrame + step.x;
    op.entry = nextEntry_ + step.y;
    op.key = step.kind == EditStep::Kind::kDelete ? FrameKey::None() : pending_[step.x];
    op.value = step.kind == EditStep::Kind::kInsert ? 0 : reference_[op.entry];
    op.state = State::kOpen;
    if (step.kind == EditStep::Kind::kMatch) {
      op.state = op.key.kind == FrameKey::Kind::kWildcard ? State::kCompared : State::kMatch;
    }
    ops_.push_back(op);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frames));
  nextEntry_ = entryEnd;
  MarkPassedOver(first);
  PairMoved();
  MarkRepeats(first);
  PairMismatches(first);
  SettleRest(first);
}

// Under skipDuplicates the checker passes over entries that repeat the
// previous frame's signature: such a deletion is no fault.
void StreamDiagnosis::MarkPassedOver(size_t first) {
  if (!options_.skipDuplicates) {
    return;
  }
  FrameKey previous = lastKey_;
  for (size_t i = first; i < ops_.size(); ++i) {
    Op &op = ops_[i];
    if (op.kind != EditStep::Kind::kDelete) {
      previous = op.key;
    } else if (previous.kind == FrameKey::Kind::kSignature && previous.value == op.value) {
      op.state = State::kPassedOver;
    }
  }
}

// Pairs insertions and deletions of the same signature, anywhere among the
// causes not yet reported, in order of frame and of entry.
void StreamDiagnosis::PairMoved() {
  std::vector<size_t> inserts;
  std::vector<size_t> deletes;
  for (size_t i = 0; i < ops_.size(); ++i) {
    const Op &op = ops_[i];
    if (op.kind == EditStep::Kind::kInsert && op.key.kind == FrameKey::Kind::kSignature &&
        (op.state == State::kOpen || op.state == State::kExtra)) {
      inserts.push_back(i);
    } else if (op.kind == EditStep::Kind::kDelete &&
               (op.state == State::kOpen || op.state == State::kDropped)) {
      deletes.push_back(i);
    }
  }
  if (inserts.empty() || deletes.empty()) {
    return;
  }
  auto insertOrder = [this](size_t a, size_t b) {
    return ops_[a].key.value != ops_[b].key.value ? ops_[a].key.value < ops_[b].key.value : a < b;
  };
  auto deleteOrder = [this](size_t a, size_t b) {
    return ops_[a].value != ops_[b].value ? ops_[a].value < ops_[b].value : a < b;
  };
  std::sort(inserts.begin(), inserts.end(), insertOrder);
  std::sort(deletes.begin(), deletes.end(), deleteOrder);
  size_t d = 0;
  for (size_t i = 0; i < inserts.size() && d < deletes.size();) {
    Op &insert = ops_[inserts[i]];
    Op &remove = ops_[deletes[d]];
    if (insert.key.value < remove.value) {
      ++i;
    } else if (remove.value < insert.key.value) {
      ++d;
    } else {
      // The frame stands where entry insert.entry would come, not counting
      // its own entry when that came before it.
      const uint64_t position = insert.entry - (remove.entry < insert.entry ? 1 : 0);
      insert.state = State::kMoved;
      insert.partner = remove.entry;
      insert.displacement = static_cast<int64_t>(remove.entry) - static_cast<int64_t>(position);
      remove.state = State::kPairedAway;
      ++i;
      ++d;
    }
  }
}

void StreamDiagnosis::MarkRepeats(size_t first) {
  for (size_t i = first; i < ops_.size(); ++i) {
    Op &op = ops_[i];
    if (op.kind == EditStep::Kind::kDelete) {
      continue;
    }
    uint64_t origin = op.frame;
    if (op.kind == EditStep::Kind::kInsert && op.state == State::kOpen && op.key.SameAs(lastKey_)) {
      op.state = State::kRepeat;
      op.partner = lastOrigin_;
      origin = lastOrigin_;
    }
    lastKey_ = op.key;
    lastOrigin_ = origin;
  }
}

// Within each run between two aligned frames, the frames and entries left
// over stand at each other's places: mismatches, in order.
void StreamDiagnosis::PairMismatches(size_t first) {
  size_t i = first;
  while (i < ops_.size()) {
    if (IsAligned(ops_[i].kind)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < ops_.size() && !IsAligned(ops_[end].kind)) {
      ++end;
    }
    std::vector<size_t> inserts;
    std::vector<size_t> deletes;
    for (size_t k = i; k < end; ++k) {
      const Op &op = ops_[k];
      if (op.state != State::kOpen || op.key.kind == FrameKey::Kind::kWildcard) {
        continue;
      }
      (op.kind == EditStep::Kind::kInsert ? inserts : deletes).push_back(k);
    }
    for (size_t k = 0; k < inserts.size() && k < deletes.size(); ++k) {
      ops_[inserts[k]].state = State::kMismatch;
      ops_[inserts[k]].partner = ops_[deletes[k]].entry;
      ops_[deletes[k]].state = State::kPairedAway;
    }
    i = end;
  }
}

void StreamDiagnosis::SettleRest(size_t first) {
  for (size_t i = first; i < ops_.size(); ++i) {
    Op &op = ops_[i];
    if (op.state != State::kOpen) {
      continue;
    }
    if (op.kind == EditStep::Kind::kDelete) {
      op.state = State::kDropped;
    } else {
      op.state = op.key.kind == FrameKey::Kind::kWildcard ? State::kNoCause : State::kExtra;
    }
  }
}

// Only an extra frame or a dropped entry can still become part of a moved
// frame: every other cause goes out as soon as all before it have.
bool StreamDiagnosis::Settled(const Op &op) {
  return op.state != State::kExtra && op.state != State::kDropped;
}

void StreamDiagnosis::Emit(bool all) {
  while (!ops_.empty() &&
         (all || Settled(ops_.front()) || ops_.front().frame + options_.window < frames_)) {
    EmitOp(ops_.front());
    ops_.pop_front();
  }
}

void StreamDiagnosis::EmitOp(const Op &op) {
  if (op.kind == EditStep::Kind::kDelete) {
    if (op.state == State::kDropped) {
      sink_->OnDropped(DroppedEntry{op.entry, op.frame});
    }
    return;
  }
  FrameCause cause;
  cause.frame = op.frame;
  cause.hasCause = true;
  switch (op.state) {
    case State::kMatch:
      cause.cause = Cause::kMatch;
      cause.hasRefIndex = true;
      cause.refIndex = op.entry;
      break;
    case State::kCompared:
      cause.hasCause = false;
      cause.hasRefIndex = true;
      cause.refIndex = op.entry;
      break;
    case State::kMismatch:
      cause.cause = Cause::kMismatch;
      cause.hasRefIndex = true;
      cause.refIndex = op.partner;
      break;
    case State::kRepeat:
      cause.cause = Cause::kRepeat;
      cause.repeatOf = op.partner;
      break;
    case State::kMoved:
      cause.cause = Cause::kMoved;
      cause.hasRefIndex = true;
      cause.refIndex = op.partner;
      cause.hasDisplacement = true;
      cause.displacement = op.displacement;
      break;
    case State::kExtra:
      cause.cause = Cause::kExtra;
      break;
    default:
      cause.hasCause = false;
      break;
  }
  sink_->OnFrame(cause);
}

}  // namespace framesig::host
