// The check report as JSON. A run writes it as it goes: what ran before the
// first frame, each frame's object as soon as the frame is checked, the end
// after the last, so that a long run needs no memory for its report. A
// report that holds check reports (the suite's) takes them whole.
#ifndef FRAMESIG_HOST_REPORT_CHECK_REPORT_WRITER_H
#define FRAMESIG_HOST_REPORT_CHECK_REPORT_WRITER_H

#include <stdio.h>

#include <optional>

#include "report/check_report.h"
#include "report/json_reading.h"

namespace framesig::host {

// One top-level member to a line, each frame on a line of its own. The text
// is written as it is: the writer's caller makes it valid UTF-8 (nlohmann's
// replacement of bad bytes is the last resort).
class CheckReportWriter {
 public:
  explicit CheckReportWriter(FILE *out) : out_(out) {}

  void Begin(const CheckReport::Run &run);
  void Frame(const CheckReport::Frame &frame);
  void End(const CheckReport::End &end);

 private:
  void Member(const std::string &key, const OrderedJson &value);

  FILE *out_;
  uint32_t kind_ = VIDEO_CRC_MODE_CRC;
  bool firstMember_ = true;
  bool firstFrame_ = true;
};

// The whole report as the writer writes it, as a JSON value.
OrderedJson CheckReportJson(const CheckReport &report);

// A first divergence, {"frame", "refIndex"}, or null.
OrderedJson DivergenceJson(const std::optional<ReportedDivergence> &divergence);
// The count of every cause, by name, or null.
OrderedJson CauseCountsJson(const std::optional<CauseCounts> &causes);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_REPORT_CHECK_REPORT_WRITER_H
