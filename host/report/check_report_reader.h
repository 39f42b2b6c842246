// Reading a check report back: a suite report holds one per stream, and
// the command's HTML page is drawn from its own. Every member the writer
// writes must be there with the type and the values it writes; what else an
// object holds is left alone.
#ifndef FRAMESIG_HOST_REPORT_CHECK_REPORT_READER_H
#define FRAMESIG_HOST_REPORT_CHECK_REPORT_READER_H

#include <optional>
#include <string>

#include "report/check_report.h"
#include "report/json_reading.h"

namespace framesig::host {

// Reads the check report json, whose JSON path is where ("$",
// "$.streams[3].report"). Returns false with the JSON path of the first
// member that has the wrong type or value and why, or, when there is none,
// of the first member missing: of a damaged report, the first is where the
// damage is.
bool ReadCheckReport(const OrderedJson &json, const std::string &where, CheckReport *report,
                     std::string *error);

// Parses text (see ParseJson) and reads the report it holds, at "$".
bool ParseCheckReport(const std::string &text, CheckReport *report, std::string *error);

// A first divergence, {"frame", "refIndex"}, or null.
bool ReadDivergence(const OrderedJson &json, const std::string &where,
                    std::optional<ReportedDivergence> *divergence, std::string *error);

// The count of every cause, by name, or null.
bool ReadCauseCounts(const OrderedJson &json, const std::string &where,
                     std::optional<CauseCounts> *causes, std::string *error);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_REPORT_CHECK_REPORT_READER_H
