// Self-contained HTML pages of check and suite reports: inline CSS, SVG and
// a small script, nothing fetched, readable from disc in any browser.
#ifndef FRAMESIG_TOOLS_HTML_PAGE_H
#define FRAMESIG_TOOLS_HTML_PAGE_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace framesig::html {

// The page of one stream, from its check report (the JSON report's object).
std::string StreamPage(const nlohmann::json &checkReport);

// The page of one or more suites (a merge may hold several manifests), from
// their suite reports: each suite's overview, then a section per stream.
std::string SuitePage(const std::vector<nlohmann::json> &suiteReports);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_PAGE_H
