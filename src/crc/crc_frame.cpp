/*
 * Turns a frame's geometry into three region passes, then hands them to the selected engine in one
 * call. Planning comes first and reads no pixel; a refused geometry is logged and ends the call
 * there.
 */
#include "crc_frame.h"

#include "core/log.h"
#include "crc/engine/crc_dispatch.h"
#include "crc_geometry.h"

namespace framesig {

namespace {

void ReportRefusal(FramePlan plan, const VideoCRCFrameInfo &info) {
  switch (plan) {
    case FramePlan::kCropStartNotSupported:
      LOG_WARN("CRC calculation: StartX StartY not supported.");
      break;
    case FramePlan::kOddPlanarSize:
      LOG_WARN("CRC calculation for odd resolution for panner format not supported.");
      break;
    case FramePlan::kOutsideLimits:
      LOG_WARN(
          "CRC calculation: frame geometry not supported (crop %ux%u at %u,%u, stride %u, plane "
          "height %u): the crop must lie inside the plane and within 32-bit offsets.",
          info.cropWidth, info.cropHeight, info.cropX, info.cropY, info.stride, info.planeHeight);
      break;
    case FramePlan::kAccepted:
      break;
  }
}

// RunPasses indexes passes.pass up to kCrcFramePasses, so a larger engine count would read past
// the plan.
static_assert(kFramePassCount == kCrcFramePasses, "the engines sign a frame in its passes");

uint32_t RunPasses(const VideoCRCCheckerHandle *handle, const uint8_t *frame,
                   const FramePasses &passes) {
  CrcPlaneRegion regions[kCrcFramePasses];
  for (uint32_t i = 0; i < kCrcFramePasses; ++i) {
    // In a two-plane frame of stride 64 and planeHeight 48, U starts at byte 3072 and V at 3073.
    regions[i] = {frame + passes.pass[i].planeOffset, passes.pass[i].region};
  }
  return SelectedCrcEngine()->computeFrame(handle->crcTable, regions);
}

}  // namespace

bool ComputeFrameCrc(const VideoCRCCheckerHandle *handle, const uint8_t *frame,
                     const VideoCRCFrameInfo &info, bool semiPlanar, uint32_t *crc) {
  FramePasses passes;
  const FramePlan plan = PlanFramePasses(info, semiPlanar, &passes);
  // A refused plan leaves passes unfilled, so it must not reach RunPasses; *crc then keeps its old
  // value.
  if (plan != FramePlan::kAccepted) {
    ReportRefusal(plan, info);
    return false;
  }
  *crc = RunPasses(handle, frame, passes);
  return true;
}

}  // namespace framesig
