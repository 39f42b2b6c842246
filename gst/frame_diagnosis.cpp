#include "frame_diagnosis.h"

namespace framesig::gst {

bool FrameDiagnosis::Open(const CheckSettings &settings, std::string *error) {
  if (settings.record) {
    return true;
  }
  host::CauseSettings causes;
  causes.reference = settings.reference;
  causes.kind = settings.kind;
  causes.search = settings.search;
  causes.skipDuplicates = settings.skipDuplicates;
  return queue_.Open(causes, error);
}

void FrameDiagnosis::Frame(const HeldFrame &frame, std::vector<HeldFrame> *ready) {
  ready_ = ready;
  held_.push_back(frame);
  // A MISR reference that cannot be read again leaves the frames without
  // causes; the check itself has read it already.
  std::string unread;
  queue_.Add(frame.outcome.identity, &unread);
  ready_ = nullptr;
}

void FrameDiagnosis::Finish(bool wholeReference, std::vector<HeldFrame> *ready) {
  ready_ = ready;
  queue_.Finish(wholeReference);
  ready_ = nullptr;
}

void FrameDiagnosis::OnRelease(const host::FrameCause &cause) {
  HeldFrame frame = held_.front();
  held_.pop_front();
  frame.outcome.cause = cause;
  outcome_.Frame(frame.outcome.verdict, cause);
  ready_->push_back(frame);
}

// The summary counts the dropped entries; the frames' messages do not name
// them.
void FrameDiagnosis::OnDropped(const host::DroppedEntry &, uint64_t) {}

}  // namespace framesig::gst
