#include "stream_check.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "checker/misr_signature.h"
#include "checker/reference.h"

namespace framesig::gst {

namespace {

using host::Verdict;

constexpr size_t kMisrPayloadBytes = sizeof(VideoMISRPayload);

std::string CrcText(uint32_t crc) {
  char text[16];
  snprintf(text, sizeof text, "%08X", crc);
  return text;
}

std::string MisrText(const host::MisrSignature &s) {
  char text[48];
  snprintf(text, sizeof text, "%08x %08x %08x %08x", s.dpbLuma, s.dpbChroma, s.opbLuma,
           s.opbChroma);
  return text;
}

std::string Extension(uint32_t kind) {
  VideoCRCCheckerHandle handle;
  const char *extension = nullptr;
  if (VideoCRCCheckerInit(&handle, 0, kind) != VIDEO_CRC_OK ||
      VideoCRCGetCRCFileInfo(&handle, &extension, VIDEO_CRC_INFO_EXTENSION) != VIDEO_CRC_OK ||
      extension == nullptr) {
    return std::string();
  }
  return extension;
}

bool EndsWith(const std::string &text, const std::string &end) {
  return !end.empty() && text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// As with the command, a kind that contradicts the reference's known
// extension is refused: it would write or read the other kind's file.
bool KindFitsExtension(const CheckSettings &settings, std::string *error) {
  const uint32_t other =
      settings.kind == VIDEO_CRC_MODE_CRC ? VIDEO_CRC_MODE_MISR : VIDEO_CRC_MODE_CRC;
  const std::string otherExtension = Extension(other);
  if (EndsWith(settings.reference, otherExtension)) {
    *error = "kind " + std::string(settings.kind == VIDEO_CRC_MODE_CRC ? "crc" : "misr") +
             " does not agree with the reference " + settings.reference + ", a " + otherExtension +
             " file";
    return false;
  }
  return true;
}

}  // namespace

OpenProblem StreamCheck::Open(const CheckSettings &settings, std::string *error) {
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
  if (!skip_.Parse(settings.skip, error) || !KindFitsExtension(settings, error)) {
    return OpenProblem::kSettings;
  }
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
    if (!target_->Lock(error, &reason)) {
      target_.reset();
      return reason == EWOULDBLOCK ? OpenProblem::kBusy : OpenProblem::kWrite;
    }
  }
  const std::string &path = settings.record ? target_->path() : settings.reference;
  if (!host::BindChecker(&handle_, path, settings.reference, checker, error)) {
    target_.reset();
    return settings.record ? OpenProblem::kWrite : OpenProblem::kRead;
  }
  bound_ = true;
  if (settings.record && settings.kind == VIDEO_CRC_MODE_CRC) {
    recorded_.Open(path);
  }
  return OpenProblem::kNone;
}

bool StreamCheck::Skips(uint64_t frame) const {
  return !settings_.record && skip_.Contains(frame);
}

FrameOutcome StreamCheck::Skip() {
  handle_.ops.skipFrameCheck(&handle_);
  FrameOutcome outcome;
  outcome.verdict = host::Verdict::kSkipped;
  outcome.status = VIDEO_CRC_OK;  // the skip entry point returns nothing
  // A skipped CRC frame takes its entry, whatever it holds; a skipped MISR
  // frame takes none.
  outcome.identity.key = host::FrameKey::Wildcard();
  outcome.identity.aligned = settings_.kind == VIDEO_CRC_MODE_CRC;
  return outcome;
}

bool StreamCheck::CheckCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar,
                           FrameOutcome *outcome, std::string *error) {
  VideoCRCFrameInfo geometry = info;
  int32_t match = 0;
  errno = 0;
  outcome->status = handle_.ops.checkFrame(&handle_, frame, &geometry, semiPlanar, &match);
  if (settings_.record) {
    // Recording a CRC fails only when its line cannot be written.
    if (outcome->status == VIDEO_CRC_ERR_BAD_PARAM) {
      return WriteFailed(error);
    }
    outcome->verdict = host::RecordVerdict(outcome->status);
    CountRecorded(outcome->verdict);
    uint32_t crc = 0;
    if (outcome->verdict == host::Verdict::kRecorded && recorded_.Next(&crc)) {
      outcome->signature = CrcText(crc);
    }
    return true;
  }
  outcome->verdict = host::CheckVerdict(settings_.kind, outcome->status, match);
  // After a duplicate the checker keeps the duplicate count instead of the
  // CRC, and a refused frame has none.
  const host::Verdict v = outcome->verdict;
  if (v == host::Verdict::kMatch || v == host::Verdict::kMismatch || v == host::Verdict::kReorder ||
      v == host::Verdict::kReferenceEnded) {
    const uint32_t crc = handle_.ops.getPrev(&handle_);
    outcome->signature = CrcText(crc);
    outcome->identity.key = host::FrameKey::Of(crc);
  } else if (v == host::Verdict::kDuplicate) {
    outcome->identity.key = DuplicateCrc(frame, info, semiPlanar);
  }
  return true;
}

bool StreamCheck::CheckMisr(const uint8_t *block, size_t size, FrameOutcome *outcome,
                            std::string *error) {
  if (size < kMisrPayloadBytes) {
    *outcome = Refused("the FramesigMisrMeta payload is " + std::to_string(size) +
                       " bytes, less than the " + std::to_string(kMisrPayloadBytes) +
                       " of a MISR payload");
    return true;
  }
  // The check parses the block in place; it works on an aligned copy.
  VideoMISRPayload payload;
  memcpy(&payload, block, sizeof payload);
  // The check may lower them (to compare one buffer only); the set in the
  // reference has the payload's own counts.
  const uint32_t firstBuffers = payload.record.fields[0].bufferCount;
  const uint32_t secondBuffers = payload.record.fields[1].bufferCount;
  int32_t match = 0;
  errno = 0;
  outcome->status = handle_.ops.checkFrame(&handle_, reinterpret_cast<const uint8_t *>(&payload),
                                           &payload, 0, &match);
  if (settings_.record) {
    // A payload that names 1 to 8 buffers is refused only when its lines
    // cannot be written.
    const uint32_t buffers = payload.record.fields[0].bufferCount;
    if (outcome->status == VIDEO_CRC_ERR_BAD_PARAM && buffers >= 1 &&
        buffers <= VIDEO_MISR_MAX_BUFFERS) {
      return WriteFailed(error);
    }
    outcome->verdict = host::RecordVerdict(outcome->status);
    CountRecorded(outcome->verdict);
  } else {
    outcome->verdict = host::CheckVerdict(settings_.kind, outcome->status, match);
  }
  outcome->signature = MisrText(host::FirstBufferSignature(payload));
  outcome->suspicion = host::SuspicionName(host::FindSuspicion(payload));
  FrameIdentity &identity = outcome->identity;
  identity.hasShape = true;
  identity.shape = host::ShapeOf(payload, firstBuffers, secondBuffers);
  if (host::HasSet(identity.shape)) {
    identity.key = host::FrameKey::Of(host::MisrFrameKey(payload.record, identity.shape));
  }
  return true;
}

// The CRC of a duplicate frame, which the checker does not keep: a search of
// the reference by a second checker keeps it. A sequential check meets a
// duplicate at most once, since the reference has ended after it.
host::FrameKey StreamCheck::DuplicateCrc(const uint8_t *frame, const VideoCRCFrameInfo &info,
                                         int32_t semiPlanar) {
  if (!probeBound_) {
    host::CheckerSettings search;
    search.kind = VIDEO_CRC_MODE_CRC;
    search.search = true;
    search.logMask = settings_.logMask;  // the mask is process-wide: keep the element's
    std::string error;
    if (!host::BindChecker(&probe_, settings_.reference, search, &error)) {
      return host::FrameKey::None();
    }
    probeBound_ = true;
  }
  VideoCRCFrameInfo geometry = info;
  int32_t match = 0;
  if (probe_.ops.checkFrame(&probe_, frame, &geometry, semiPlanar, &match) != VIDEO_CRC_OK) {
    return host::FrameKey::None();
  }
  return host::FrameKey::Of(probe_.ops.getPrev(&probe_));
}

FrameOutcome StreamCheck::Refused(const std::string &reason) {
  FrameOutcome outcome;
  outcome.verdict = host::Verdict::kUnsupported;
  outcome.reason = reason;
  return outcome;
}

bool StreamCheck::Unreached(uint64_t *entries) {
  if (!bound_ || settings_.record || settings_.search) {
    return false;
  }
  *entries = handle_.ops.getPendingCount(&handle_);
  return true;
}

void StreamCheck::CountRecorded(host::Verdict verdict) {
  if (verdict == host::Verdict::kRecorded) {
    ++recordedFrames_;
  }
}

bool StreamCheck::WriteFailed(std::string *error) const {
  const int reason = errno;
  *error = "cannot write " + target_->path() +
           (reason != 0 ? std::string(" (") + strerror(reason) + ")" : std::string());
  *error += target_->partial() ? RecordingOutcome() : "; every frame recorded before stays in it";
  return false;
}

std::string StreamCheck::RecordingOutcome() const {
  return target_ ? target_->Outcome(recordedFrames_) : std::string();
}

bool StreamCheck::Commit(std::string *error) {
  CloseCheckers();
  const bool renamed = !target_ || target_->Commit(error);
  target_.reset();
  return renamed;
}

void StreamCheck::Close() {
  CloseCheckers();
  if (target_ && recordedFrames_ == 0) {
    target_->Discard();
  }
  target_.reset();
  recordedFrames_ = 0;
}

void StreamCheck::CloseCheckers() {
  if (bound_) {
    handle_.ops.destroy(&handle_);
    bound_ = false;
  }
  if (probeBound_) {
    probe_.ops.destroy(&probe_);
    probeBound_ = false;
  }
  recorded_.Close();
}

}  // namespace framesig::gst
