/*
 * Holds back each frame's result until its cause is known, then passes both on to the summary and
 * the reports. Frame stores the result and gives the frame's identity to the queue; OnRelease
 * joins the oldest stored result with the cause it receives. Causes must therefore arrive in the
 * order of the frames, one for each.
 */
#include "check_diagnosis.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "framesig.h"

namespace framesig::cli {

CheckDiagnosis::CheckDiagnosis(const Options &options, uint32_t kind, Reports *reports,
                               Summary *summary)
    : options_(options),
      kind_(kind),
      active_(options.command == Command::kCheck),
      reports_(reports),
      summary_(summary) {}

bool CheckDiagnosis::Open(std::string *error) {
  // The library reads the reference once; a pipe or a device cannot be read
  // a second time for the alignment, which then gives no causes.
  struct stat file = {};
  active_ = active_ && stat(options_.reference.c_str(), &file) == 0 && S_ISREG(file.st_mode);
  // Having nothing to diagnose is not an error, so the queue just stays unopened.
  if (!active_) {
    return true;
  }
  host::CauseSettings settings;
  settings.reference = options_.reference;
  settings.kind = kind_;
  settings.search = options_.search;
  settings.skipDuplicates = options_.skipDuplicates;
  settings.window = options_.window;
  return queue_.Open(settings, error);
}

void CheckDiagnosis::Frame(const FrameResult &result, const host::FrameIdentity &identity) {
  // Stored before Add, so that a release during that call finds its result.
  held_.push_back(result);
  std::string error;
  if (!queue_.Add(identity, &error)) {
    summary_->error = error;
  }
}

void CheckDiagnosis::OnRelease(const host::FrameCause &cause) {
  FrameResult result = held_.front();
  held_.pop_front();
  result.cause = cause;
#if defined(FRAMESIG_WITH_COMPARE)
  // Bands are compared only for a mismatch tied to a reference entry that the band table covers.
  if (bandTable_ != nullptr && cause.hasCause && cause.cause == host::Cause::kMismatch &&
      cause.hasRefIndex && cause.refIndex < bandTable_->frames.size()) {
    result.bandsDiffer = host::DifferingBands(*bandPlanes_, *bands_, result.bands,
                                              bandTable_->frames[cause.refIndex]);
  }
#endif
  summary_->Add(result);
  reports_->Frame(result);
}

void CheckDiagnosis::OnDropped(const host::DroppedEntry &entry, uint64_t value) {
  DroppedResult dropped;
  dropped.refIndex = entry.refIndex;
  // Only in this mode is value reported, as a 32-bit signature.
  if (kind_ == VIDEO_CRC_MODE_CRC) {
    dropped.hasSignature = true;
    dropped.crc = static_cast<uint32_t>(value);
  }
  reports_->Dropped(dropped);
}

void CheckDiagnosis::Finish(bool wholeInput) {
  queue_.Finish(wholeInput && !options_.framesGiven);
  // Taken after the queue has finished, so it includes what that last step settles.
  summary_->diagnosis = queue_.Summary();
}

}  // namespace framesig::cli
