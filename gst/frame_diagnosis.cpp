#include "frame_diagnosis.h"

#include "diagnosis/reference_table.h"

namespace framesig::gst {

bool FrameDiagnosis::Open(const CheckSettings &settings, std::string *error) {
  settings_ = settings;
  active_ = !settings.record;
  if (!active_ || settings.kind != VIDEO_CRC_MODE_CRC) {
    return true;
  }
  if (!host::ReadCrcReference(settings.reference, &table_, error)) {
    return false;
  }
  tableRead_ = true;
  Start();
  return true;
}

void FrameDiagnosis::ReadMisrTable(const host::MisrShape &shape) {
  tableRead_ = true;
  std::string error;
  // A reference that cannot be read again leaves the frames without causes;
  // the check itself has read it already.
  if (host::ReadMisrReference(settings_.reference, shape, &table_, &error)) {
    Start();
  }
}

void FrameDiagnosis::Start() {
  if (settings_.search) {
    search_.reset(new host::SearchTally(table_));
    return;
  }
  host::DiagnosisOptions options;
  options.skipDuplicates = settings_.skipDuplicates;
  stream_.reset(new host::StreamDiagnosis(table_, options, this));
}

void FrameDiagnosis::Frame(const HeldFrame &frame, std::vector<HeldFrame> *ready) {
  ready_ = ready;
  const FrameIdentity &identity = frame.outcome.identity;
  if (active_ && !tableRead_ && identity.hasShape && host::HasSet(identity.shape)) {
    ReadMisrTable(identity.shape);
  }
  const bool aligned = identity.aligned && (stream_ || search_);
  if (search_ && aligned) {
    search_->Add(identity.key);
  }
  if (!stream_) {
    // A search keeps the library's verdicts; before a MISR reference is read
    // (no frame with a set yet) nothing can be aligned.
    ready->push_back(frame);
    ready_ = nullptr;
    return;
  }
  if (!aligned) {
    unaligned_.push_back(frame.frame);
  }
  held_.push_back(Held{frame, aligned, false});
  if (aligned) {
    stream_->Add(identity.key);
  }
  Release();
  ready_ = nullptr;
}

void FrameDiagnosis::OnFrame(const host::FrameCause &cause) {
  tally_.AddFrame(cause);
  for (Held &held : held_) {
    if (held.aligned && !held.told) {
      held.told = true;
      host::FrameCause &told = held.frame.outcome.cause;
      told = cause;
      told.frame = held.frame.frame;
      if (cause.cause == host::Cause::kRepeat) {
        told.repeatOf = InputFrame(cause.repeatOf);
      }
      break;
    }
  }
  Release();
}

void FrameDiagnosis::OnDropped(const host::DroppedEntry &entry) {
  tally_.AddDropped(entry);
  Release();
}

// Frames leave in frame order, each once its cause is known; a frame the
// alignment never sees leaves with the frame before it.
void FrameDiagnosis::Release() {
  while (!held_.empty() && (!held_.front().aligned || held_.front().told)) {
    if (ready_ != nullptr) {
      ready_->push_back(held_.front().frame);
    }
    held_.pop_front();
  }
}

// The frame that the alignment counted as its frame `aligned`.
uint64_t FrameDiagnosis::InputFrame(uint64_t aligned) const {
  uint64_t frame = aligned;
  for (uint64_t skipped : unaligned_) {
    if (skipped > frame) {
      break;
    }
    ++frame;
  }
  return frame;
}

void FrameDiagnosis::Finish(bool wholeReference, std::vector<HeldFrame> *ready) {
  ready_ = ready;
  if (stream_) {
    stream_->Finish(wholeReference);
  }
  Release();
  // Frames held for a reference that was never read.
  for (const Held &held : held_) {
    ready->push_back(held.frame);
  }
  held_.clear();
  ready_ = nullptr;
}

DiagnosisEnd FrameDiagnosis::End() const {
  DiagnosisEnd end;
  if (stream_) {
    end.aligned = true;
    for (int c = 0; c < host::kCauseCount; ++c) {
      end.causes[c] = tally_.Count(static_cast<host::Cause>(c));
    }
    end.dropped = tally_.dropped();
    end.paragraph = tally_.Paragraph();
  } else if (search_) {
    end.searched = true;
    end.dropped = search_->Dropped();
    end.repeated = search_->Repeated();
    end.paragraph = host::SearchParagraph(end.dropped, end.repeated);
  }
  return end;
}

}  // namespace framesig::gst
