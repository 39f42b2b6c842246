// Self-contained HTML pages of check and suite reports: inline CSS, SVG and
// a small script, nothing fetched, readable from disc in any browser.
#ifndef FRAMESIG_TOOLS_HTML_PAGE_H
#define FRAMESIG_TOOLS_HTML_PAGE_H

#include <string>

#include <nlohmann/json.hpp>

namespace framesig_html {

// The page of one stream, from its check report (the JSON report's object).
std::string StreamPage(const nlohmann::json &checkReport);

// The page of a suite, from its suite report: the overview, then a section
// per stream.
std::string SuitePage(const nlohmann::json &suiteReport);

}  // namespace framesig_html

#endif  // FRAMESIG_TOOLS_HTML_PAGE_H
