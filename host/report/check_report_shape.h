// The check reports a suite report holds, as a merge reads them back: every
// member the check writes must have the type it writes, so that the tables,
// the JUnit failures and the HTML page never meet a value they cannot show.
#ifndef FRAMESIG_HOST_SUITE_CHECK_REPORT_SHAPE_H
#define FRAMESIG_HOST_SUITE_CHECK_REPORT_SHAPE_H

#include <string>

#include "report/json_reading.h"

namespace framesig::host {

// A check --json report. Returns false with the JSON path and the reason.
bool ExpectCheckReport(const OrderedJson &report, const std::string &where, std::string *error);

// A first divergence, {"frame", "refIndex"}, or null.
bool ExpectDivergence(const OrderedJson &value, const std::string &where, std::string *error);

// The count of every cause, or null.
bool ExpectCauses(const OrderedJson &value, const std::string &where, std::string *error);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_SUITE_CHECK_REPORT_SHAPE_H
