/*
 * Converts the results of a comparison into JSON: planes, compared frames, dropped reference
 * entries, the tolerance and the final summary. Each function only reads its arguments and returns
 * a new value, so the caller decides how the pieces are assembled. Plane objects are nested inside
 * frame objects, and members that do not apply to a frame are left out instead of being filled
 * with a placeholder. Cause names come from the same function everywhere, so a frame's cause can
 * be looked up in the summary's counts.
 */
#include "compare/compare_json.h"

#include <cmath>

namespace framesig::host {

namespace {

// JSON has no number for infinity or NaN, so such a value is written as an explicit null.
nlohmann::json Real(double value) {
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

// Block indexes run row by row, and each becomes a [column, row] pair: with 20 columns, index 45
// gives [5, 2]. blockColumns must not be zero when blocks has entries.
nlohmann::json BlocksJson(const PlaneDifference &plane) {
  nlohmann::json list = nlohmann::json::array();
  for (uint32_t index : plane.blocks) {
    list.push_back({index % plane.blockColumns, index / plane.blockColumns});
  }
  return {{"size", plane.block},
          {"columns", plane.blockColumns},
          {"rows", plane.blockRows},
          {"differing", list}};
}

}  // namespace

nlohmann::json PlaneJson(const PlaneDifference &plane) {
  nlohmann::json json = {{"plane", plane.plane},
                         {"psnr", Real(plane.Psnr())},
                         {"maxDiff", plane.maxDiff},
                         {"differing", plane.differing},
                         {"samples", plane.samples},
                         {"box", {plane.box.x, plane.box.y, plane.box.width, plane.box.height}},
                         {"blocks", BlocksJson(plane)}};
  if (plane.hasSsim) {
    json["ssim"] = Real(plane.ssim);
  }
  return json;
}

// "b" is present even without a reference index, as null; a reader must test the other optional
// members for presence.
nlohmann::json ComparedFrameJson(const ComparedFrame &frame) {
  nlohmann::json json = {{"frame", frame.frame},
                         {"b", frame.cause.hasRefIndex ? nlohmann::json(frame.cause.refIndex)
                                                       : nlohmann::json(nullptr)},
                         {"cause", CauseName(frame.cause.cause)}};
  if (frame.result != PairResult::kNone) {
    json["result"] = PairResultName(frame.result);
  }
  if (frame.cause.cause == Cause::kRepeat) {
    json["repeatOf"] = frame.cause.repeatOf;
  }
  if (frame.cause.hasDisplacement) {
    json["displacement"] = frame.cause.displacement;
  }
  if (!frame.planes.empty()) {
    nlohmann::json planes = nlohmann::json::array();
    for (const PlaneDifference &plane : frame.planes) {
      planes.push_back(PlaneJson(plane));
    }
    json["planes"] = planes;
  }
  if (!frame.broken.empty()) {
    json["beyond"] = frame.broken;
  }
  return json;
}

// The mirror of a frame without a reference entry: here "frame" is null and "b" is set, and
// beforeFrame gives the position among the compared frames.
nlohmann::json DroppedJson(const DroppedEntry &entry) {
  return {{"frame", nullptr},
          {"b", entry.refIndex},
          {"cause", CauseName(Cause::kDropped)},
          {"beforeFrame", entry.beforeFrame}};
}

// The averages and their outcome come from the tally, so it must be complete before this is
// called.
nlohmann::json ToleranceJson(const Tolerance &tolerance, const CompareTally &tally) {
  nlohmann::json limits = nlohmann::json::array();
  for (const ToleranceLimit &limit : tolerance.limits) {
    limits.push_back(DescribeLimit(limit));
  }
  nlohmann::json json = {{"limits", limits}, {"averaged", tolerance.averaged}};
  if (tolerance.averaged) {
    nlohmann::json averages = nlohmann::json::array();
    for (const PlaneDifference &plane : tally.averages.AsPlanes()) {
      nlohmann::json entry = {
          {"plane", plane.plane}, {"psnr", Real(plane.Psnr())}, {"maxDiff", plane.maxDiff}};
      if (plane.hasSsim) {
        entry["ssim"] = Real(plane.ssim);
      }
      averages.push_back(entry);
    }
    json["averages"] = averages;
    json["within"] = tally.averagesWithin;
  }
  return json;
}

nlohmann::json CompareSummaryJson(const CompareTally &tally) {
  nlohmann::json causes = nlohmann::json::object();
  // Causes that never occurred are written too, with their zero count. The cast needs the enum's
  // values to run from 0 to kCauseCount - 1 without gaps, in step with tally.causes.
  for (int i = 0; i < kCauseCount; ++i) {
    causes[CauseName(static_cast<Cause>(i))] = tally.causes[i];
  }
  return {{"framesA", tally.framesA},     {"framesB", tally.framesB},
          {"identical", tally.identical}, {"withinTolerance", tally.withinTolerance},
          {"beyond", tally.beyond},       {"causes", causes},
          {"passed", tally.Passed()},     {"result", tally.Result()}};
}

}  // namespace framesig::host
