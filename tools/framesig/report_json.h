// The parts of the JSON report: the members before the frames, each frame's
// object, the members after the frames. The JSON report writes them as they
// come, and the HTML report draws its page from them.
#ifndef FRAMESIG_TOOLS_REPORT_JSON_H
#define FRAMESIG_TOOLS_REPORT_JSON_H

#include <nlohmann/json.hpp>

#include "report.h"

namespace framesig::cli {

// Members keep the order they are added in.
using Json = nlohmann::ordered_json;

Json JsonReportHead(const RunInfo &info);
Json JsonReportFrame(const RunInfo &info, const FrameResult &result);
Json JsonReportTail(const RunInfo &info, const Summary &summary);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_REPORT_JSON_H
