#include "crc_geometry.h"

namespace framesig {

namespace {

constexpr uint64_t kOffsetLimit = 0xFFFFFFFFu;
constexpr uint32_t kLumaStep = 1;
// Two chroma components alternate byte by byte in an interleaved plane.
constexpr uint32_t kInterleavedStep = 2;
constexpr uint64_t kSecondComponent = 1;
constexpr uint32_t kHalf = 2;

enum { kPassY, kPassU, kPassV };

// Index of the last sampled row or column of a region n samples long (n > 0).
uint64_t LastSample(uint32_t n) {
  return (n - 1) - (n - 1) % kCrcSampleStep;
}

// The engine forms both offsets in 32-bit unsigned arithmetic; a pass whose
// offsets would wrap would read somewhere other than its region.
bool PassOffsetsFit(const CrcPass &pass) {
  const CrcRegion &r = pass.region;
  const uint64_t origin = static_cast<uint64_t>(r.startRow) * r.stride + r.startCol;
  if (origin > kOffsetLimit) {
    return false;
  }
  if (r.regionWidth == 0 || r.regionHeight == 0) {
    return true;  // no sample is read
  }
  const uint64_t last =
      LastSample(r.regionHeight) * r.stride + LastSample(r.regionWidth) * r.pixelStep;
  return last <= kOffsetLimit;
}

bool PassesFit(const FramePasses &passes) {
  for (const CrcPass &pass : passes.pass) {
    if (!PassOffsetsFit(pass)) {
      return false;
    }
  }
  return true;
}

// The crop must lie inside the luma plane the frame describes; then the
// chroma region lies inside the chroma rows that follow it. The chroma sizes
// add one to stride, cropWidth and cropHeight (an odd stride gets a chroma
// row one byte longer, an odd crop the larger half), so none of them may be
// 0xFFFFFFFF; and the chroma plane's offset is a 32-bit product.
bool TwoPlaneInsideLimits(const VideoCRCFrameInfo &info) {
  return info.stride < kOffsetLimit && info.cropWidth < kOffsetLimit &&
         info.cropHeight < kOffsetLimit && info.cropWidth <= info.stride &&
         info.cropHeight <= info.planeHeight &&
         static_cast<uint64_t>(info.stride) * info.planeHeight <= kOffsetLimit;
}

FramePlan PlanTwoPlane(const VideoCRCFrameInfo &info, FramePasses *passes) {
  if (info.cropX != 0 || info.cropY != 0) {
    return FramePlan::kCropStartNotSupported;
  }
  if (!TwoPlaneInsideLimits(info)) {
    return FramePlan::kOutsideLimits;
  }
  const uint64_t chromaPlane = static_cast<uint64_t>(info.stride) * info.planeHeight;
  const uint32_t chromaStride = (info.stride + 1) & ~1u;
  // Adding one first gives an odd luma size the larger half.
  const uint32_t chromaWidth = (info.cropWidth + 1) / kHalf;
  const uint32_t chromaHeight = (info.cropHeight + 1) / kHalf;
  FramePasses plan = {};
  plan.pass[kPassY] = {0, {info.stride, kLumaStep, info.cropWidth, info.cropHeight, 0, 0}};
  plan.pass[kPassU] = {chromaPlane,
                       {chromaStride, kInterleavedStep, chromaWidth, chromaHeight, 0, 0}};
  plan.pass[kPassV] = plan.pass[kPassU];
  plan.pass[kPassV].planeOffset = chromaPlane + kSecondComponent;
  if (!PassesFit(plan)) {
    return FramePlan::kOutsideLimits;
  }
  *passes = plan;
  return FramePlan::kAccepted;
}

FramePlan PlanThreePlane(const VideoCRCFrameInfo &info, FramePasses *passes) {
  if (info.cropWidth % kHalf != 0 || info.cropHeight % kHalf != 0) {
    return FramePlan::kOddPlanarSize;
  }
  if (static_cast<uint64_t>(info.cropX) + info.cropWidth > info.stride) {
    return FramePlan::kOutsideLimits;
  }
  FramePasses plan = {};
  plan.pass[kPassY] = {
      0, {info.stride, kLumaStep, info.cropWidth, info.cropHeight, info.cropY, info.cropX}};
  // The chroma passes read the luma plane with halved geometry, as the stored
  // three-plane references were made; their bytes lie inside the rows the Y
  // pass covers.
  plan.pass[kPassU] = {0,
                       {info.stride / kHalf, kLumaStep, info.cropWidth / kHalf,
                        info.cropHeight / kHalf, info.cropY / kHalf, info.cropX / kHalf}};
  plan.pass[kPassV] = plan.pass[kPassU];
  if (!PassesFit(plan)) {
    return FramePlan::kOutsideLimits;
  }
  *passes = plan;
  return FramePlan::kAccepted;
}

}  // namespace

FramePlan PlanFramePasses(const VideoCRCFrameInfo &info, bool semiPlanar, FramePasses *passes) {
  return semiPlanar ? PlanTwoPlane(info, passes) : PlanThreePlane(info, passes);
}

}  // namespace framesig
