/*
 * Parses tolerance limits, tests plane differences against them and gathers the sums behind a
 * stream's averages. A limit goes from text through ParseToleranceLimit into a Tolerance, and
 * WithinTolerance later checks it against the planes it applies to. StreamAverages adds up one
 * entry per plane name and turns the sums back into PlaneDifference values, so that one check
 * serves both single frames and whole streams.
 */
#include "compare/tolerance.h"

#include <math.h>
#include <stdlib.h>

#include <cmath>

#include "frame/number.h"

namespace framesig::host {

namespace {

constexpr uint64_t kMaxDiffLimit = 0xFFFF;
constexpr double kMaxPsnrLimit = 1000;

const char *MeasureName(Measure measure) {
  switch (measure) {
    case Measure::kMaxDiff:
      return "maxdiff";
    case Measure::kPsnr:
      return "psnr";
    case Measure::kSsim:
      return "ssim";
  }
  return "";
}

bool ParseReal(const std::string &text, double low, double high, double *value) {
  // The character test keeps out forms that strtod would accept, such as signs, leading spaces,
  // exponents, hex, "inf" and "nan".
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
    return false;
  }
  char *end = nullptr;
  *value = strtod(text.c_str(), &end);
  // The whole text must be consumed: "1.2.3" stops at the second dot and "." converts nothing, so
  // both are rejected. *value may have been written even then.
  return end == text.c_str() + text.size() && *value >= low && *value <= high;
}

std::string LimitError(const std::string &text) {
  return "--tolerance must be maxdiff=N, psnr=DB or ssim=S, optionally after a plane "
         "(y:psnr=40), not '" +
         text + "'";
}

// The limit a plane breaks, or "" when it holds them all.
std::string Broken(const ToleranceLimit &limit, const PlaneDifference &plane) {
  if (!limit.plane.empty() && limit.plane != plane.plane) {
    return std::string();
  }
  bool holds = true;
  switch (limit.measure) {
    case Measure::kMaxDiff:
      holds = plane.maxDiff <= limit.value;
      break;
    case Measure::kPsnr:
      holds = plane.Psnr() >= limit.value;
      break;
    case Measure::kSsim:
      // A missing or NaN SSIM breaks the limit instead of being skipped, so SSIM has to be
      // computed whenever such a limit is set.
      holds = plane.hasSsim && !std::isnan(plane.ssim) && plane.ssim >= limit.value;
      break;
  }
  return holds ? std::string() : std::string(plane.plane) + " " + DescribeLimit(limit);
}

}  // namespace

bool Tolerance::NeedsSsim() const {
  for (const ToleranceLimit &limit : limits) {
    if (limit.measure == Measure::kSsim) {
      return true;
    }
  }
  return false;
}

bool ParseToleranceLimit(const std::string &text, ToleranceLimit *limit, std::string *error) {
  // Filled locally, so the caller's limit stays untouched when parsing fails.
  ToleranceLimit parsed;
  std::string rest = text;
  // "y:psnr=40" splits at the colon into plane "y" and rest "psnr=40", then at the equals sign
  // into "psnr" and "40". Text that starts with a colon gives an empty plane name, which is
  // refused below.
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    parsed.plane = rest.substr(0, colon);
    rest = rest.substr(colon + 1);
    if (parsed.plane != "y" && parsed.plane != "u" && parsed.plane != "v" && parsed.plane != "uv") {
      *error = "--tolerance names plane y, u, v or uv, not '" + parsed.plane + "'";
      return false;
    }
  }
  const size_t equals = rest.find('=');
  if (equals == std::string::npos) {
    *error = LimitError(text);
    return false;
  }
  const std::string name = rest.substr(0, equals);
  const std::string value = rest.substr(equals + 1);
  // Stays false for an unknown measure name, which then gets the same error as a bad number.
  bool ok = false;
  if (name == "maxdiff") {
    uint64_t n = 0;
    ok = ParseDecimal(value, kMaxDiffLimit, &n);
    parsed.measure = Measure::kMaxDiff;
    parsed.value = static_cast<double>(n);
  } else if (name == "psnr") {
    parsed.measure = Measure::kPsnr;
    ok = ParseReal(value, 0, kMaxPsnrLimit, &parsed.value);
  } else if (name == "ssim") {
    parsed.measure = Measure::kSsim;
    ok = ParseReal(value, 0, 1, &parsed.value);
  }
  if (!ok) {
    *error = LimitError(text);
    return false;
  }
  *limit = parsed;
  return true;
}

std::string DescribeLimit(const ToleranceLimit &limit) {
  std::string value;
  if (limit.measure == Measure::kMaxDiff) {
    value = std::to_string(static_cast<uint64_t>(limit.value));
  } else {
    char text[32];
    // %g drops trailing zeros, so 40.0 prints as "40" and 0.95 as "0.95".
    snprintf(text, sizeof text, "%g", limit.value);
    value = text;
  }
  return (limit.plane.empty() ? std::string() : limit.plane + ":") + MeasureName(limit.measure) +
         "=" + value;
}

bool WithinTolerance(const Tolerance &tolerance, const std::vector<PlaneDifference> &planes,
                     std::string *broken) {
  // Limits form the outer loop, so the reason follows their order before that of the planes: with
  // psnr=40 ahead of maxdiff=2, a v plane that breaks the first is named before a y plane that
  // breaks the second. An empty list of limits passes.
  for (const ToleranceLimit &limit : tolerance.limits) {
    for (const PlaneDifference &plane : planes) {
      const std::string reason = Broken(limit, plane);
      if (!reason.empty()) {
        *broken = reason;
        return false;
      }
    }
  }
  return true;
}

// Finds the plane's entry or appends one with the peak of its first appearance. The reference
// points into planes_, so a later call that appends may invalidate it.
PlaneAverage &StreamAverages::Plane(const std::string &name, uint32_t peak) {
  for (PlaneAverage &plane : planes_) {
    if (plane.plane == name) {
      return plane;
    }
  }
  PlaneAverage plane;
  plane.plane = name;
  plane.peak = peak;
  planes_.push_back(plane);
  return planes_.back();
}

void StreamAverages::AddIdentical(const std::vector<PlaneRegion> &planes, bool ssim) {
  for (const PlaneRegion &region : planes) {
    PlaneAverage &plane = Plane(region.name, region.peak);
    // The samples grow while sumSquares stays, which lowers the mean error: a squared sum of 400
    // over 100 samples is 4, and one more identical frame of that size makes it 2.
    plane.samples += uint64_t{region.width} * region.height;
    ++plane.frames;
    if (ssim) {
      plane.ssimSum += 1;
      ++plane.ssimFrames;
    }
  }
}

void StreamAverages::Add(const std::vector<PlaneDifference> &planes) {
  for (const PlaneDifference &difference : planes) {
    PlaneAverage &plane = Plane(difference.plane, difference.peak);
    plane.samples += difference.samples;
    plane.sumSquares += difference.sumSquares;
    plane.maxDiffSum += difference.maxDiff;
    ++plane.frames;
    // Frames without a usable SSIM are left out of both the sum and its count, so one NaN cannot
    // spoil the mean.
    if (difference.hasSsim && !std::isnan(difference.ssim)) {
      plane.ssimSum += difference.ssim;
      ++plane.ssimFrames;
    }
  }
}

std::vector<PlaneDifference> StreamAverages::AsPlanes() const {
  std::vector<PlaneDifference> result;
  for (const PlaneAverage &average : planes_) {
    PlaneDifference plane;
    plane.plane = average.plane.c_str();
    plane.peak = average.peak;
    plane.samples = average.samples;
    plane.sumSquares = average.sumSquares;
    // Rounds the mean of the frames' largest differences to a whole number: 5 over 2 frames is 2.5
    // and becomes 3. No frames gives 0 instead of a division by zero.
    plane.maxDiff = average.frames == 0
                        ? 0
                        : static_cast<uint32_t>(lround(static_cast<double>(average.maxDiffSum) /
                                                       static_cast<double>(average.frames)));
    plane.hasSsim = average.ssimFrames != 0;
    plane.ssim = plane.hasSsim ? average.ssimSum / static_cast<double>(average.ssimFrames) : 0;
    result.push_back(plane);
  }
  return result;
}

}  // namespace framesig::host
