// The run's events as the check report's model: what ran, each frame's
// result, what the run came to. The JSON report writes them as they come,
// and the HTML report draws its page from them.
#ifndef FRAMESIG_TOOLS_OUTPUT_REPORT_JSON_H
#define FRAMESIG_TOOLS_OUTPUT_REPORT_JSON_H

#include "output/report.h"
#include "report/check_report.h"

namespace framesig::cli {

host::CheckReport::Run ReportedRun(const RunInfo &info);
host::CheckReport::Frame ReportedFrame(const RunInfo &info, const FrameResult &result);
host::CheckReport::End ReportedEnd(const RunInfo &info, const Summary &summary);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_OUTPUT_REPORT_JSON_H
