#include "diagnosis/cause_queue.h"

#include "checker/kind.h"
#include "diagnosis/reference_table.h"

namespace framesig::host {

bool CauseQueue::Open(const CauseSettings &settings, std::string *error) {
  settings_ = settings;
  if (settings.kind == VIDEO_CRC_MODE_CRC) {
    if (!ReadCrcReference(settings.reference, &table_, error)) {
      return false;
    }
    tableRead_ = true;
    Start();
  } else if (settings.kind == kMd5Kind) {
    if (!ReadMd5Table(settings.reference, &table_, error)) {
      return false;
    }
    tableRead_ = true;
    Start();
  }
  active_ = true;
  return true;
}

bool CauseQueue::ReadMisrTable(const MisrShape &shape, std::string *error) {
  tableRead_ = true;
  if (!ReadMisrReference(settings_.reference, shape, &table_, error, &misrWords_)) {
    return false;
  }
  Start();
  return true;
}

void CauseQueue::Start() {
  if (settings_.search) {
    search_ = std::make_unique<SearchTally>(table_);
    return;
  }
  DiagnosisOptions options;
  options.window = settings_.window;
  options.skipDuplicates = settings_.skipDuplicates;
  stream_ = std::make_unique<StreamDiagnosis>(table_, options, static_cast<DiagnosisSink *>(this));
}

bool CauseQueue::Add(const FrameIdentity &identity, std::string *error) {
  const uint64_t frame = frames_++;
  bool read = true;
  if (active_ && !tableRead_ && identity.hasShape && HasSet(identity.shape)) {
    read = ReadMisrTable(identity.shape, error);
  }
  const bool aligned = identity.aligned && (stream_ || search_);
  if (search_ && aligned) {
    search_->Add(identity.key, frame);
  }
  if (!stream_) {
    // A search keeps the library's verdicts; before a MISR reference is read
    // (no frame with a set yet) nothing can be aligned.
    ++beforeStart_;
    listener_->OnRelease(FrameCause{});
    return read;
  }
  if (!aligned) {
    unaligned_.push_back(frame);
  }
  held_.push_back(
      Held{frame, aligned, false, identity.key, identity.hasWords, identity.words, FrameCause{}});
  if (aligned) {
    stream_->Add(identity.key);
  }
  Release();
  return read;
}

// The alignment counts only the frames it sees; the listener gets them
// numbered as they came in.
void CauseQueue::OnFrame(const FrameCause &cause) {
  for (Held &held : held_) {
    if (held.aligned && !held.told) {
      held.told = true;
      held.cause = cause;
      held.cause.frame = held.frame;
      if (cause.cause == Cause::kRepeat) {
        held.cause.repeatOf = InputFrame(cause.repeatOf);
      }
      // A MISR entry's value is a digest of its set, nothing a reader could
      // compare with the frame's words.
      if (cause.cause == Cause::kMismatch && cause.hasRefIndex &&
          settings_.kind == VIDEO_CRC_MODE_CRC && held.key.kind == FrameKey::Kind::kSignature) {
        held.cause.hasSignatures = true;
        held.cause.expected = static_cast<uint32_t>(table_[cause.refIndex]);
        held.cause.actual = static_cast<uint32_t>(held.key.value);
      }
      if (cause.cause == Cause::kMismatch && cause.hasRefIndex && held.hasWords &&
          cause.refIndex < misrWords_.size()) {
        held.cause.hasMisrSignatures = true;
        held.cause.expectedMisr = misrWords_[cause.refIndex];
        held.cause.actualMisr = held.words;
      }
      tally_.AddFrame(held.cause);
      break;
    }
  }
  Release();
}

void CauseQueue::OnDropped(const DroppedEntry &entry) {
  tally_.AddDropped(entry);
  Release();
  listener_->OnDropped(entry, table_[entry.refIndex]);
}

// Frames leave in input order, each once its cause is known; a frame the
// alignment never sees leaves with the frame before it.
void CauseQueue::Release() {
  while (!held_.empty() && (!held_.front().aligned || held_.front().told)) {
    const FrameCause cause = held_.front().cause;
    held_.pop_front();
    listener_->OnRelease(cause);
  }
}

// The input frame that the alignment counted as its frame `aligned`.
uint64_t CauseQueue::InputFrame(uint64_t aligned) const {
  uint64_t frame = aligned + beforeStart_;
  for (uint64_t skipped : unaligned_) {
    if (skipped > frame) {
      break;
    }
    ++frame;
  }
  return frame;
}

void CauseQueue::Finish(bool wholeReference) {
  if (stream_) {
    stream_->Finish(wholeReference);
  }
  Release();
  // Frames held for a reference that was never read.
  while (!held_.empty()) {
    const FrameCause cause = held_.front().cause;
    held_.pop_front();
    listener_->OnRelease(cause);
  }
}

CauseSummary CauseQueue::Summary() const {
  CauseSummary summary;
  if (stream_) {
    summary.aligned = true;
    for (int c = 0; c < kCauseCount; ++c) {
      summary.causes[c] = tally_.Count(static_cast<Cause>(c));
    }
    summary.dropped = tally_.dropped();
    summary.first = tally_.firstDivergence();
    summary.paragraph = tally_.Paragraph();
    summary.compact = tally_.Compact();
    summary.faults = tally_.FaultLines();
    summary.unlistedFaults = tally_.unlisted();
  } else if (search_) {
    summary.searched = true;
    summary.dropped = search_->Dropped();
    summary.repeated = search_->Repeated();
    summary.first = search_->FirstDivergence();
    summary.paragraph = SearchParagraph(summary.dropped, summary.repeated);
    summary.compact = SearchCompact(summary.dropped, summary.repeated);
    summary.faults = SearchFaults(summary.dropped, summary.repeated);
  }
  return summary;
}

}  // namespace framesig::host
