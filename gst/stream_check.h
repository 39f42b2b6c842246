// One stream's checker: binds the reference as the framesig command does and
// hands each frame to the host's frame check (host::FrameCheck).
#ifndef FRAMESIG_GST_STREAM_CHECK_H
#define FRAMESIG_GST_STREAM_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "checker/frame_check.h"
#include "checker/md5_check.h"
#include "checker/recording_target.h"
#include "checker/reference_sidecar.h"
#include "checker/verdict.h"
#include "diagnosis/cause.h"
#include "diagnosis/frame_identity.h"
#include "frame/frame_format.h"
#include "frame/frame_set.h"
#include "framesig.h"

namespace framesig::gst {

struct CheckSettings {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  bool record = false;
  std::string reference;
  bool search = false;
  bool skipDuplicates = false;
  std::string skip;  // the command's --skip syntax
  uint32_t logMask = 0;
};

// The status of a frame the element refused without handing it to the
// library.
constexpr int32_t kNotHandedToLibrary = -1;

struct FrameOutcome {
  host::Verdict verdict = host::Verdict::kError;
  int32_t status = kNotHandedToLibrary;
  std::string signature;  // "%08X" for a CRC; the first buffer's four MISR signatures; an MD5
  std::string suspicion;  // MISR: "all zeros" or "all ones" when a register looks dead
  std::string reason;     // why a frame was refused before the library saw it
  host::FrameIdentity identity;
  host::FrameCause cause;  // filled by the diagnosis of a check
  bool Failed() const { return host::VerdictFails(verdict); }
};

// Where the problem of a failed Open lies, for the element error's domain;
// kBusy: another recorder holds the reference.
enum class OpenProblem { kNone, kSettings, kRead, kWrite, kBusy };

class StreamCheck {
 public:
  StreamCheck() = default;
  ~StreamCheck() { Close(); }
  StreamCheck(const StreamCheck &) = delete;
  StreamCheck &operator=(const StreamCheck &) = delete;

  // Checks the settings and binds the reference. A recording goes into a
  // private file beside it, under the reference's lock (RecordingTarget),
  // and replaces it only through Commit. On failure returns the kind of
  // problem with a one-line *error.
  OpenProblem Open(const CheckSettings &settings, std::string *error);

  // A checked frame named by the skip list: its reference entry is passed.
  bool Skips(uint64_t frame) const;
  FrameOutcome Skip();

  // Signs and records or checks one frame. Returns false, with *error, when
  // a recording cannot be written: the stream has to stop.
  bool CheckCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar,
                FrameOutcome *outcome, std::string *error);
  bool CheckMisr(const uint8_t *block, size_t size, FrameOutcome *outcome, std::string *error);
  // The MD5 kind: the frame laid out as info says (in the library's terms),
  // of format.
  bool CheckMd5(const uint8_t *frame, const VideoCRCFrameInfo &info,
                const host::FrameFormat &format, FrameOutcome *outcome, std::string *error);

  // A frame the element refuses itself, for `reason`.
  static FrameOutcome Refused(const std::string &reason);

  // Sequential checks: reference entries no frame reached (reads to the
  // end). False when that does not apply (recording, search).
  bool Unreached(uint64_t *entries);

  // What became of the reference of a recording that is not committed, for
  // a message: "; REF is unchanged, the 3 frames recorded so far are in
  // REF.partial". Empty when the reference is written directly.
  std::string RecordingOutcome() const;
  // Closes the checker and renames a recording over the reference, with
  // its sidecar when given one (RecordingTarget::Commit). Returns false,
  // with *error, when the rename or the sidecar fails.
  bool Commit(std::string *error, const host::ReferenceSidecar *sidecar = nullptr);
  uint64_t recordedFrames() const { return recordedFrames_; }
  // Closes the checker. A recording not committed leaves the reference as
  // it was, and its private file only when it holds a recorded frame; the
  // lock goes.
  void Close();

 private:
  OpenProblem OpenMd5(const CheckSettings &settings, std::string *error);
  bool Take(const host::FrameCheckResult &checked, FrameOutcome *outcome, std::string *error);
  bool WriteFailed(int reason, std::string *error) const;
  void CloseCheckers();

  CheckSettings settings_;
  VideoCRCCheckerHandle handle_ = {};
  bool bound_ = false;
  host::FrameCheck check_;
  host::Md5Check md5_;
  bool md5Started_ = false;
  host::LayoutRequest md5Layout_;
  host::FrameSet skip_;
  std::unique_ptr<host::RecordingTarget> target_;  // a recording's
  uint64_t recordedFrames_ = 0;
};

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_STREAM_CHECK_H
