#include "checker/frame_check.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "checker/kind.h"
#include "checker/reference.h"
#include "diagnosis/misr_key.h"

namespace framesig::host {

namespace {

// Whether the checker keeps the frame's CRC after this verdict: after a
// duplicate it keeps the duplicate count instead, and a refused frame has
// none.
bool KeepsCrc(Verdict verdict) {
  return verdict == Verdict::kMatch || verdict == Verdict::kMismatch ||
         verdict == Verdict::kReorder || verdict == Verdict::kReferenceEnded;
}

// A payload that names 1 to 8 buffers has lines to record.
bool Describable(const VideoMISRPayload &payload) {
  const uint32_t buffers = payload.record.fields[0].bufferCount;
  return buffers >= 1 && buffers <= VIDEO_MISR_MAX_BUFFERS;
}

}  // namespace

void FrameCheck::Start(VideoCRCCheckerHandle *handle, const FrameCheckSettings &settings) {
  Close();
  handle_ = handle;
  settings_ = settings;
  if (!settings.generate || settings.target == nullptr) {
    return;
  }
  if (settings.kind == VIDEO_CRC_MODE_CRC) {
    recorded_.Open(settings.target->path());
  } else {
    settings.target->Watch();
  }
}

FrameCheckResult FrameCheck::Crc(const uint8_t *frame, const VideoCRCFrameInfo &info,
                                 int32_t semiPlanar) {
  FrameCheckResult result;
  VideoCRCFrameInfo geometry = info;
  int32_t match = 0;
  errno = 0;
  result.status = handle_->ops.checkFrame(handle_, frame, &geometry, semiPlanar, &match);
  result.writeError = errno;
  result.match = match != 0;
  if (settings_.generate) {
    RecordCrc(&result);
  } else {
    CompareCrc(frame, info, semiPlanar, &result);
  }
  return result;
}

void FrameCheck::RecordCrc(FrameCheckResult *result) {
  // Recording a CRC fails only when its line cannot be written.
  if (result->status == VIDEO_CRC_ERR_BAD_PARAM) {
    result->writeFailed = true;
    return;
  }
  result->verdict = RecordVerdict(result->status);
  if (result->verdict != Verdict::kRecorded) {
    return;
  }
  // The line read back is the proof that the frame reached the file.
  result->hasSignature = recorded_.Next(&result->crc);
  if (!result->hasSignature && recorded_.reading()) {
    result->verdict = Verdict::kError;
  }
}

void FrameCheck::CompareCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar,
                            FrameCheckResult *result) {
  result->verdict = CheckVerdict(settings_.kind, result->status, result->match ? 1 : 0);
  if (KeepsCrc(result->verdict)) {
    result->crc = handle_->ops.getPrev(handle_);
    result->hasSignature = true;
    result->identity.key = FrameKey::Of(result->crc);
  } else if (result->verdict == Verdict::kDuplicate) {
    result->identity.key = DuplicateKey(frame, info, semiPlanar);
  }
}

// A sequential check meets a duplicate at most once, since the reference has
// ended after it; the probe is bound then.
FrameKey FrameCheck::DuplicateKey(const uint8_t *frame, const VideoCRCFrameInfo &info,
                                  int32_t semiPlanar) {
  if (settings_.probeReference.empty()) {
    return FrameKey::None();
  }
  const bool silent = settings_.logMask.has_value();
  if (!probeBound_) {
    CheckerSettings search;
    search.kind = VIDEO_CRC_MODE_CRC;
    search.search = true;
    search.logMask = silent ? std::optional<uint32_t>(0) : std::nullopt;
    std::string error;
    if (!BindChecker(&probe_, settings_.probeReference, search, &error)) {
      return FrameKey::None();
    }
    probeBound_ = true;
  }
  VideoCRCFrameInfo geometry = info;
  int32_t match = 0;
  // The log mask is the process's: the run's own comes back for the frames
  // after the look-up.
  if (silent) {
    probe_.ops.setLogMask(0);
  }
  const int32_t status = probe_.ops.checkFrame(&probe_, frame, &geometry, semiPlanar, &match);
  if (silent) {
    probe_.ops.setLogMask(static_cast<int32_t>(*settings_.logMask));
  }
  if (status != VIDEO_CRC_OK) {
    return FrameKey::None();
  }
  return FrameKey::Of(probe_.ops.getPrev(&probe_));
}

FrameCheckResult FrameCheck::Misr(const void *block) {
  FrameCheckResult result;
  VideoMISRPayload payload;
  memcpy(&payload, block, sizeof payload);
  // The check may lower them (to compare one buffer only); the set in the
  // reference has the payload's own counts.
  const uint32_t firstBuffers = payload.record.fields[0].bufferCount;
  const uint32_t secondBuffers = payload.record.fields[1].bufferCount;
  int32_t match = 0;
  errno = 0;
  result.status = handle_->ops.checkFrame(handle_, reinterpret_cast<const uint8_t *>(&payload),
                                          &payload, 0, &match);
  result.writeError = errno;
  result.match = match != 0;
  if (settings_.generate) {
    // A payload that names 1 to 8 buffers is refused only when its lines
    // cannot be written; one that names no buffer has no line to record,
    // and the check refuses it too.
    if (result.status == VIDEO_CRC_ERR_BAD_PARAM && Describable(payload)) {
      result.writeFailed = true;
      return result;
    }
    result.verdict = Describable(payload) ? LinesReachedFile(RecordVerdict(result.status))
                                          : Verdict::kUnsupported;
  } else {
    result.verdict = CheckVerdict(settings_.kind, result.status, match);
  }
  result.misr = FirstBufferSignature(payload);
  result.hasSignature = true;
  result.suspicion = FindSuspicion(payload);
  FrameIdentity &identity = result.identity;
  identity.hasShape = true;
  identity.shape = ShapeOf(payload, firstBuffers, secondBuffers);
  identity.hasWords = true;
  identity.words = result.misr;
  if (HasSet(identity.shape)) {
    identity.key = FrameKey::Of(MisrFrameKey(payload.record, identity.shape));
  }
  return result;
}

// A frame is recorded only when its lines reached the reference file; a call
// that returned without writing anything recorded nothing.
Verdict FrameCheck::LinesReachedFile(Verdict verdict) {
  if (verdict != Verdict::kRecorded || settings_.target == nullptr || settings_.target->Grew()) {
    return verdict;
  }
  return Verdict::kUnsupported;
}

FrameCheckResult FrameCheck::Skip() {
  handle_->ops.skipFrameCheck(handle_);
  FrameCheckResult result;
  result.verdict = Verdict::kSkipped;
  result.identity.key = FrameKey::Wildcard();
  result.identity.aligned = settings_.kind == VIDEO_CRC_MODE_CRC;
  return result;
}

void FrameCheck::Close() {
  if (probeBound_) {
    probe_.ops.destroy(&probe_);
    probeBound_ = false;
  }
  recorded_.Close();
  handle_ = nullptr;
}

std::string SignatureText(uint32_t kind, const FrameCheckResult &result) {
  if (!result.hasSignature) {
    return std::string();
  }
  char text[48];
  if (kind == kMd5Kind) {
    return Md5Hex(result.md5);
  }
  if (kind == VIDEO_CRC_MODE_MISR) {
    const MisrSignature &s = result.misr;
    snprintf(text, sizeof text, "%08x %08x %08x %08x", s.dpbLuma, s.dpbChroma, s.opbLuma,
             s.opbChroma);
  } else {
    snprintf(text, sizeof text, "%08X", result.crc);
  }
  return text;
}

}  // namespace framesig::host
