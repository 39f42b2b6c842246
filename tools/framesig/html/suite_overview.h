// A suite's page body: headline totals, the overview table with failures
// first, and each stream's section.
#ifndef FRAMESIG_TOOLS_HTML_SUITE_OVERVIEW_H
#define FRAMESIG_TOOLS_HTML_SUITE_OVERVIEW_H

#include <string>

#include "stream_model.h"

namespace framesig::html {

// idPrefix keeps the ids of several suites on one page apart.
std::string SuiteOverview(const Json &suiteReport, const std::string &idPrefix);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_SUITE_OVERVIEW_H
