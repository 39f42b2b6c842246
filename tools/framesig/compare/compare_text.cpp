/*
 * Turns the results of a comparison into lines of plain text. Each function builds and returns a
 * string and prints nothing, so the caller decides whether and where it goes.
 */
#include "compare/compare_text.h"

#include <ctype.h>
#include <stdio.h>

#include <cmath>

namespace framesig::cli {

namespace {

// toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
std::string Upper(const char *text) {
  std::string upper(text);
  for (char &c : upper) {
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

// snprintf cuts off at the buffer's size. The buffer is copied into line before the SSIM reuses
// it.
std::string PlaneText(const host::PlaneDifference &plane) {
  char text[160];
  snprintf(text, sizeof text, "  %s psnr %.1f dB  max %u  box %u,%u %ux%u",
           Upper(plane.plane).c_str(), plane.Psnr(), plane.maxDiff, plane.box.x, plane.box.y,
           plane.box.width, plane.box.height);
  std::string line = text;
  // A NaN SSIM is no measurement, and is left out.
  if (plane.hasSsim && !std::isnan(plane.ssim)) {
    snprintf(text, sizeof text, "  ssim %.4f", plane.ssim);
    line += text;
  }
  return line;
}

}  // namespace

std::string FrameLine(const host::ComparedFrame &frame) {
  std::string line = "frame " + std::to_string(frame.frame) + "  ";
  const host::FrameCause &cause = frame.cause;
  // Repeated and extra frames return early, as they have no partner in B to describe. A moved
  // frame goes on to its result and planes.
  switch (cause.cause) {
    case host::Cause::kRepeat:
      return line + "repeat of frame " + std::to_string(cause.repeatOf) + "\n";
    case host::Cause::kExtra:
      return line + "extra (B has no such frame)\n";
    case host::Cause::kMoved:
      // Only the plus sign is added by hand; to_string writes the minus itself, so 2 gives "(+2)"
      // and -2 gives "(-2)".
      line += "moved to B frame " + std::to_string(cause.refIndex) + " (" +
              (cause.displacement > 0 ? "+" : "") + std::to_string(cause.displacement) + ")  ";
      break;
    default:
      break;
  }
  line += host::PairResultName(frame.result);
  // The B frame is named only where the indices differ: after one drop, A's frame 17 reads
  // "differs from B frame 18".
  if (cause.cause == host::Cause::kMismatch && cause.refIndex != frame.frame) {
    line += " from B frame " + std::to_string(cause.refIndex);
  }
  for (const host::PlaneDifference &plane : frame.planes) {
    if (!plane.Identical()) {
      line += PlaneText(plane);
    }
  }
  if (!frame.broken.empty()) {
    line += "  beyond " + frame.broken;
  }
  return line + "\n";
}

std::string DroppedLine(const host::DroppedEntry &entry) {
  return "dropped  B frame " + std::to_string(entry.refIndex) + " (before frame " +
         std::to_string(entry.beforeFrame) + ")\n";
}

std::string SummaryText(const host::CompareTally &tally, const host::Tolerance &tolerance) {
  std::string text = "summary: " + std::to_string(tally.framesA) + " frames of A, " +
                     std::to_string(tally.framesB) + " of B: " + std::to_string(tally.identical) +
                     " identical, " + std::to_string(tally.withinTolerance) +
                     " within tolerance, " + std::to_string(tally.beyond) +
                     (tolerance.Any() ? " beyond tolerance" : " differ");
  std::string causes;
  for (host::Cause cause :
       {host::Cause::kDropped, host::Cause::kRepeat, host::Cause::kMoved, host::Cause::kExtra}) {
    // The cause's own value is the index into the tally. Causes that did not occur are left out.
    const uint64_t count = tally.causes[static_cast<int>(cause)];
    if (count != 0) {
      causes += (causes.empty() ? "" : ", ") + std::to_string(count) + " " + host::CauseName(cause);
    }
  }
  if (!causes.empty()) {
    text += "; " + causes;
  }
  text += "\n";
  // The averages get a line only when the limits apply to them.
  if (tolerance.averaged) {
    text += std::string("averages: ") +
            (tally.averagesWithin ? "within tolerance" : "beyond " + tally.averagesBroken) + "\n";
  }
  return text;
}

}  // namespace framesig::cli
