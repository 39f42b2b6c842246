// The compare report's JSON: each frame with its cause and, for a pair that
// differs, its planes; the frames of B that A lacks; the tolerance and the
// summary. The command writes it, the suite keeps it per stream.
#ifndef FRAMESIG_HOST_COMPARE_COMPARE_JSON_H
#define FRAMESIG_HOST_COMPARE_COMPARE_JSON_H

#include <nlohmann/json.hpp>

#include "compare/stream_compare.h"

namespace framesig::host {

// {"plane": "y", "psnr": 31.2, "maxDiff": 87, "differing": 120, "box": [x, y, w, h],
//  "blocks": {...}}; psnr null for an identical plane.
nlohmann::json PlaneJson(const PlaneDifference &plane);

// {"frame": 17, "b": 17, "cause": "mismatch", "result": "differs", "planes": [...]}.
nlohmann::json ComparedFrameJson(const ComparedFrame &frame);

// {"frame": null, "b": 9, "cause": "dropped", "beforeFrame": 9}.
nlohmann::json DroppedJson(const DroppedEntry &entry);

// {"limits": ["maxdiff=2"], "averaged": false} plus, averaged, the averages
// and whether they hold.
nlohmann::json ToleranceJson(const Tolerance &tolerance, const CompareTally &tally);

// {"framesA": .., "framesB": .., "identical": .., "withinTolerance": ..,
//  "beyond": .., "causes": {...}, "passed": .., "result": "PASS"}.
nlohmann::json CompareSummaryJson(const CompareTally &tally);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_COMPARE_COMPARE_JSON_H
