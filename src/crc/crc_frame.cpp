#include "crc_frame.h"

#include "core/log.h"
#include "crc/engine/crc_dispatch.h"
#include "crc_geometry.h"

namespace framesig {

namespace {

// The first pass of a frame starts from 0; each later one from the result
// of the one before.
constexpr uint32_t kFrameStartValue = 0;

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

uint32_t RunPasses(const VideoCRCCheckerHandle *handle, const uint8_t *frame,
                   const FramePasses &passes) {
  uint32_t crc = kFrameStartValue;
  for (const CrcPass &pass : passes.pass) {
    const CrcRegion &r = pass.region;
    crc = VideoCRCComputePlaneCRC(handle, crc, frame + pass.planeOffset, r.stride, r.pixelStep,
                                  r.regionWidth, r.regionHeight, r.startRow, r.startCol);
  }
  return crc;
}

}  // namespace

bool ComputeFrameCrc(const VideoCRCCheckerHandle *handle, const uint8_t *frame,
                     const VideoCRCFrameInfo &info, bool semiPlanar, uint32_t *crc) {
  FramePasses passes;
  const FramePlan plan = PlanFramePasses(info, semiPlanar, &passes);
  if (plan != FramePlan::kAccepted) {
    ReportRefusal(plan, info);
    return false;
  }
  *crc = RunPasses(handle, frame, passes);
  return true;
}

}  // namespace framesig
