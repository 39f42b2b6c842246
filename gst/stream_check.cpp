/*
 * Checks or records one frame at a time through either of two backends: the library's checker for
 * CRC and MISR, or the host's MD5 check. Open validates the settings, locks a recording's target
 * and binds the library checker; the MD5 check waits for the first frame. Results pass through
 * Take into a FrameOutcome. A true return means the stream can go on, even if the frame was
 * refused; false comes with an error text. Commit keeps a finished recording, Close gives up the
 * run.
 */
#include "stream_check.h"

#include <errno.h>
#include <string.h>

#include "checker/kind.h"
#include "checker/md5_digest.h"
#include "checker/misr_signature.h"
#include "checker/reference.h"

namespace framesig::gst {

namespace {

constexpr size_t kMisrPayloadBytes = sizeof(VideoMISRPayload);

// As with the command, a kind that contradicts the reference's known
// extension is refused: it would write or read the other kind's file.
bool KindFitsExtension(const CheckSettings &settings, std::string *error) {
  // An unknown extension passes with any kind. With kind crc, a reference ending in .misr is
  // refused.
  uint32_t byExtension = settings.kind;
  if (host::KindOfExtension(settings.reference, &byExtension) && byExtension != settings.kind) {
    *error = "kind " + std::string(host::DescribeKind(settings.kind).option) +
             " does not agree with the reference " + settings.reference + ", a " +
             host::DescribeKind(byExtension).extension + " file";
    return false;
  }
  return true;
}

}  // namespace

OpenProblem StreamCheck::Open(const CheckSettings &settings, std::string *error) {
  // Reopening drops whatever an earlier run left, including its lock and its count of recorded
  // frames.
  Close();
  settings_ = settings;
  if (settings.reference.empty()) {
    *error = "no reference: set the reference property";
    return OpenProblem::kSettings;
  }
  if (settings.record && (settings.search || settings.skipDuplicates || !settings.skip.empty())) {
    // As the command refuses them for record: they would be silently ignored.
    *error = "search, skip-duplicates and skip apply to mode=check, not to mode=record";
    return OpenProblem::kSettings;
  }
  // These checks come before any lock or checker exists, so a refusal here leaves nothing to
  // release.
  if (!skip_.Parse(settings.skip, error, "the skip property") ||
      !KindFitsExtension(settings, error)) {
    return OpenProblem::kSettings;
  }
  if (settings.kind == host::kMd5Kind) {
    return OpenMd5(settings, error);
  }
  // Only a check needs an existing reference; a recording makes its own.
  if (!settings.record && !host::InspectReference(settings.reference, settings.kind, error)) {
    return OpenProblem::kRead;
  }
  host::CheckerSettings checker;
  checker.kind = settings.kind;
  checker.generate = settings.record;
  checker.logMask = settings.logMask;
  checker.skipDuplicates = settings.skipDuplicates;
  checker.search = settings.search;
  if (settings.record) {
    target_ = std::make_unique<host::RecordingTarget>(settings.reference);
    int reason = 0;
    // The lock is taken before the checker is bound, so a second recorder is turned away before it
    // can write. EWOULDBLOCK means another holder has it and is reported as busy; any other reason
    // counts as a write problem.
    if (!target_->Lock(error, &reason)) {
      target_.reset();
      return reason == EWOULDBLOCK ? OpenProblem::kBusy : OpenProblem::kWrite;
    }
  }
  // A recording writes to the path its target gives, which need not be the reference itself.
  const std::string &path = settings.record ? target_->path() : settings.reference;
  if (!host::BindChecker(&handle_, path, settings.reference, checker, error)) {
    target_.reset();
    return settings.record ? OpenProblem::kWrite : OpenProblem::kRead;
  }
  // Set only after a successful bind, so CloseCheckers destroys no handle that was never bound.
  bound_ = true;
  host::FrameCheckSettings check;
  check.kind = settings.kind;
  check.generate = settings.record;
  check.target = target_.get();
  check.probeReference = settings.record ? std::string() : settings.reference;
  check_.Start(&handle_, check);
  return OpenProblem::kNone;
}

// The MD5 kind is the host's: no library checker. Its reference is read, or
// its recording made, at the first frame, whose layout every frame keeps.
OpenProblem StreamCheck::OpenMd5(const CheckSettings &settings, std::string *error) {
  if (!host::Md5Available(error)) {
    return OpenProblem::kSettings;
  }
  if (settings.search || settings.skipDuplicates) {
    *error =
        "search and skip-duplicates are for CRC and MISR references; an MD5 reference is "
        "checked in order";
    return OpenProblem::kSettings;
  }
  if (settings.record) {
    target_ = std::make_unique<host::RecordingTarget>(settings.reference);
    int reason = 0;
    if (!target_->Lock(error, &reason)) {
      target_.reset();
      return reason == EWOULDBLOCK ? OpenProblem::kBusy : OpenProblem::kWrite;
    }
  }
  // The target is already locked, but CheckMd5 starts the check itself once it knows the layout.
  md5Started_ = false;
  return OpenProblem::kNone;
}

bool StreamCheck::CheckMd5(const uint8_t *frame, const VideoCRCFrameInfo &info,
                           const host::FrameFormat &format, FrameOutcome *outcome,
                           std::string *error) {
  // The library's frame info has its widths and columns in bytes.
  host::LayoutRequest layout;
  // With two-byte samples, an info width of 3840 becomes 1920 pixels and a cropX of 16 becomes
  // column 8. Heights and rows are counts already. The stride stays in bytes.
  layout.format = format.format;
  layout.width = info.width / format.sampleBytes;
  layout.height = info.height;
  layout.stride = info.stride;
  layout.planeHeight = info.planeHeight;
  layout.cropX = info.cropX / format.sampleBytes;
  layout.cropY = info.cropY;
  layout.cropWidth = info.cropWidth / format.sampleBytes;
  layout.cropHeight = info.cropHeight;
  if (!md5Started_) {
    host::Md5CheckSettings md5;
    md5.generate = settings_.record;
    md5.path = settings_.record ? target_->path() : settings_.reference;
    md5.name = settings_.reference;
    md5.layout = layout;
    md5.layoutText = std::string(format.name) + " " + std::to_string(layout.width) + "x" +
                     std::to_string(layout.height);
    if (!md5_.Start(md5, error)) {
      return false;
    }
    // Set after Start succeeds, since Unreached, Commit and CloseCheckers take it to mean that
    // md5_ is open.
    md5Started_ = true;
    md5Layout_ = layout;
  }
  // Stride and plane height count as well as the picture's size: a stride going from 1920 to 2048
  // refuses the frame even if its pixels are the same. The stream continues, as a refusal returns
  // true.
  const host::LayoutRequest &first = md5Layout_;
  if (first.format != layout.format || first.width != layout.width ||
      first.height != layout.height || first.stride != layout.stride ||
      first.planeHeight != layout.planeHeight || first.cropX != layout.cropX ||
      first.cropY != layout.cropY || first.cropWidth != layout.cropWidth ||
      first.cropHeight != layout.cropHeight) {
    *outcome = Refused(
        "the frame's layout is not the first frame's, which its MD5 reference "
        "was opened for");
    return true;
  }
  return Take(md5_.Frame(frame), outcome, error);
}

// A recording takes every frame, whatever the list holds.
bool StreamCheck::Skips(uint64_t frame) const {
  return !settings_.record && skip_.Contains(frame);
}

FrameOutcome StreamCheck::Skip() {
  FrameOutcome outcome;
  std::string unused;
  // Skipped frames still go through the backend. The error is dropped because a caller that asks
  // Skips first gets here only in a check, which writes nothing.
  Take(settings_.kind == host::kMd5Kind ? md5_.Skip() : check_.Skip(), &outcome, &unused);
  return outcome;
}

bool StreamCheck::CheckCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar,
                           FrameOutcome *outcome, std::string *error) {
  return Take(check_.Crc(frame, info, semiPlanar), outcome, error);
}

bool StreamCheck::CheckMisr(const uint8_t *block, size_t size, FrameOutcome *outcome,
                            std::string *error) {
  // The checker gets a pointer without a size, so a short block must be stopped here. A longer one
  // passes, and its size is not handed on.
  if (size < kMisrPayloadBytes) {
    *outcome = Refused("the FramesigMisrMeta payload is " + std::to_string(size) +
                       " bytes, less than the " + std::to_string(kMisrPayloadBytes) +
                       " of a MISR payload");
    return true;
  }
  return Take(check_.Misr(block), outcome, error);
}

bool StreamCheck::Take(const host::FrameCheckResult &checked, FrameOutcome *outcome,
                       std::string *error) {
  // On a failed write the outcome is left as it was and the frame is not counted as recorded.
  if (checked.writeFailed) {
    return WriteFailed(checked.writeError, error);
  }
  outcome->verdict = checked.verdict;
  outcome->status = checked.status;
  outcome->signature = host::SignatureText(settings_.kind, checked);
  outcome->suspicion = host::SuspicionName(checked.suspicion);
  outcome->identity = checked.identity;
  if (checked.verdict == host::Verdict::kRecorded) {
    ++recordedFrames_;
  }
  return true;
}

// Builds the outcome without calling a backend, so a refused frame is never compared or written.
FrameOutcome StreamCheck::Refused(const std::string &reason) {
  FrameOutcome outcome;
  outcome.verdict = host::Verdict::kUnsupported;
  outcome.reason = reason;
  return outcome;
}

bool StreamCheck::Unreached(uint64_t *entries) {
  if (md5Started_ && !settings_.record) {
    *entries = md5_.Pending();
    return true;
  }
  // A search takes entries in any order and a recording has none to reach, so neither has a
  // remainder to report. A started MD5 check was answered above.
  if (!bound_ || settings_.record || settings_.search) {
    return false;
  }
  *entries = handle_.ops.getPendingCount(&handle_);
  return true;
}

// Reached only from a recording, as target_ is used without a test. A reason of 0 leaves out the
// system's text.
bool StreamCheck::WriteFailed(int reason, std::string *error) const {
  *error = "cannot write " + target_->path() +
           (reason != 0 ? std::string(" (") + strerror(reason) + ")" : std::string());
  *error += target_->partial() ? RecordingOutcome() : "; every frame recorded before stays in it";
  return false;
}

std::string StreamCheck::RecordingOutcome() const {
  return target_ ? target_->Outcome(recordedFrames_) : std::string();
}

bool StreamCheck::Commit(std::string *error, const host::ReferenceSidecar *sidecar) {
  if (md5Started_) {
    // Cleared before Finish so that Close, on the failure path, does not finish the check a second
    // time.
    md5Started_ = false;
    if (!md5_.Finish(error)) {
      Close();
      return false;
    }
  }
  // The checkers are closed before the target is committed, so nothing still has the recording
  // open when it replaces the reference. A check has no target and succeeds here.
  CloseCheckers();
  const bool renamed = !target_ || target_->Commit(error, sidecar);
  target_.reset();
  return renamed;
}

void StreamCheck::Close() {
  CloseCheckers();
  // A recording without a single frame is discarded; one with frames is released without Discard.
  // The count is reset last because this test needs it.
  if (target_ && recordedFrames_ == 0) {
    target_->Discard();
  }
  target_.reset();
  recordedFrames_ = 0;
}

// The flags make a repeated call harmless, which matters because Open, Commit and Close all lead
// here.
void StreamCheck::CloseCheckers() {
  if (md5Started_) {
    std::string unwritten;  // a recording not committed is not the reference
    md5_.Finish(&unwritten);
    md5Started_ = false;
  }
  if (bound_) {
    handle_.ops.destroy(&handle_);
    bound_ = false;
  }
  check_.Close();
}

}  // namespace framesig::gst
