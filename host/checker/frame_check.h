// One frame through a bound checker: the library's status and match flag
// turned into the verdict, the frame's signature, and what the alignment
// with the reference needs to know of it. The command, the element and the
// Python package hand every frame to it and keep only their own glue.
#ifndef FRAMESIG_HOST_FRAME_CHECK_H
#define FRAMESIG_HOST_FRAME_CHECK_H

#include <stdint.h>

#include <optional>
#include <string>

#include "checker/md5_digest.h"
#include "checker/misr_signature.h"
#include "checker/recorded_crc.h"
#include "checker/recording_target.h"
#include "checker/verdict.h"
#include "diagnosis/frame_identity.h"
#include "framesig.h"

namespace framesig::host {

struct FrameCheckSettings {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  bool generate = false;
  // A recording's target, which must outlive the check: each recorded CRC
  // line is read back from its path(), and a MISR frame counts as recorded
  // only when its lines made the file grow. nullptr: neither is done.
  RecordingTarget *target = nullptr;
  // A check's reference. The checker keeps the duplicate count of a
  // duplicate frame instead of its CRC, so a second checker searches this
  // reference for it. Empty: a duplicate frame has no key.
  std::string probeReference;
  // The run's log mask. Given, the probe's look-ups stay silent and the mask
  // is set back to it after each; none, they log under the process's mask.
  std::optional<uint32_t> logMask;
};

struct FrameCheckResult {
  Verdict verdict = Verdict::kError;
  int32_t status = VIDEO_CRC_OK;  // the library's; VIDEO_CRC_OK for a skipped frame
  bool match = false;             // the library's match flag
  // The checker keeps a CRC after comparing it (not after a duplicate, nor
  // for a refused frame); a recorded CRC is the line read back; a MISR frame
  // always has its first buffer's signatures.
  bool hasSignature = false;
  uint32_t crc = 0;
  MisrSignature misr;
  Md5Digest md5 = {};                      // the MD5 kind's
  Suspicion suspicion = Suspicion::kNone;  // MISR: a register that reads all zeros or ones
  FrameIdentity identity;
  // A recording whose lines cannot be written: the stream has to stop.
  // writeError is the errno of the failure, 0 when the library set none.
  bool writeFailed = false;
  int writeError = 0;
};

class FrameCheck {
 public:
  FrameCheck() = default;
  ~FrameCheck() { Close(); }
  FrameCheck(const FrameCheck &) = delete;
  FrameCheck &operator=(const FrameCheck &) = delete;

  // handle is bound (BindChecker) with the same kind and generate settings,
  // and stays the caller's: it outlives the check until Close.
  void Start(VideoCRCCheckerHandle *handle, const FrameCheckSettings &settings);

  // A frame of the CRC kind, laid out as info says.
  FrameCheckResult Crc(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar);
  // A MISR payload: sizeof(VideoMISRPayload) bytes at any alignment. The
  // check parses an aligned copy, so the caller's bytes stay as they were.
  FrameCheckResult Misr(const void *payload);
  // A frame not compared: a CRC frame takes its reference entry, whatever
  // it holds; a MISR frame takes none.
  FrameCheckResult Skip();

  // Closes the probe and stops reading back, before the handle is closed.
  void Close();

 private:
  void RecordCrc(FrameCheckResult *result);
  void CompareCrc(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar,
                  FrameCheckResult *result);
  FrameKey DuplicateKey(const uint8_t *frame, const VideoCRCFrameInfo &info, int32_t semiPlanar);
  Verdict LinesReachedFile(Verdict verdict);

  VideoCRCCheckerHandle *handle_ = nullptr;
  FrameCheckSettings settings_;
  RecordedCrc recorded_;
  VideoCRCCheckerHandle probe_ = {};
  bool probeBound_ = false;
};

// "%08X" for a CRC, the first buffer's four signatures "%08x %08x %08x
// %08x" for a MISR frame, 32 hexadecimal digits for an MD5; empty for a
// frame without a signature.
std::string SignatureText(uint32_t kind, const FrameCheckResult &result);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_FRAME_CHECK_H
