// How far two decodes may differ and still pass: limits on the largest
// difference, the PSNR or the SSIM of every plane or of one plane, held by
// every frame or by the stream's averages.
#ifndef FRAMESIG_HOST_COMPARE_TOLERANCE_H
#define FRAMESIG_HOST_COMPARE_TOLERANCE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "compare/plane_difference.h"

namespace framesig::host {

enum class Measure { kMaxDiff, kPsnr, kSsim };

struct ToleranceLimit {
  Measure measure = Measure::kMaxDiff;
  std::string plane;  // "" for every plane
  double value = 0;   // maxdiff: at most; psnr, ssim: at least
};

struct Tolerance {
  std::vector<ToleranceLimit> limits;
  // The limits hold for the stream's averages (the PSNR and SSIM of its
  // compared frames together, the mean of their largest differences)
  // instead of for every frame.
  bool averaged = false;

  bool Any() const { return !limits.empty(); }
  bool NeedsSsim() const;
};

// "maxdiff=N", "psnr=DB", "ssim=S", each optionally after a plane and a
// colon ("y:psnr=40"). Returns false with a one-line *error.
bool ParseToleranceLimit(const std::string &text, ToleranceLimit *limit, std::string *error);

// "maxdiff=2", "y:psnr=40".
std::string DescribeLimit(const ToleranceLimit &limit);

// Whether a frame's planes hold every limit (one naming a plane the frame
// has not does not apply); the first limit broken in *broken when not.
bool WithinTolerance(const Tolerance &tolerance, const std::vector<PlaneDifference> &planes,
                     std::string *broken);

// The stream's averages of one plane, over every compared frame pair
// (identical pairs included).
struct PlaneAverage {
  std::string plane;
  uint32_t peak = 0;
  uint64_t samples = 0;
  uint64_t sumSquares = 0;
  uint64_t maxDiffSum = 0;
  uint64_t frames = 0;
  double ssimSum = 0;
  uint64_t ssimFrames = 0;
};

class StreamAverages {
 public:
  // An identical pair of frames of those planes' sizes.
  void AddIdentical(const std::vector<PlaneRegion> &planes, bool ssim);
  void Add(const std::vector<PlaneDifference> &planes);
  // The averages as a frame's planes, for WithinTolerance.
  std::vector<PlaneDifference> AsPlanes() const;
  const std::vector<PlaneAverage> &planes() const { return planes_; }

 private:
  PlaneAverage &Plane(const std::string &name, uint32_t peak);
  std::vector<PlaneAverage> planes_;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_TOLERANCE_H
