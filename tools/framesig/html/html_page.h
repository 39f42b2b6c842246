// Self-contained HTML pages of check and suite reports: inline CSS, SVG and
// a small script, nothing fetched, readable from disc in any browser.
#ifndef FRAMESIG_TOOLS_HTML_PAGE_H
#define FRAMESIG_TOOLS_HTML_PAGE_H

#include <string>
#include <vector>

#include "program/run_facts.h"
#include "stream_model.h"
#include "suite_overview.h"

namespace framesig::html {

// The run that made the page, which every page names.
using PageFacts = cli::RunFacts;

// The line under a page's title that names the run.
std::string RunLine(const PageFacts &facts);

// The page of one stream, from the model of its check report.
std::string StreamPage(const StreamModel &model, const PageFacts &facts);

// The page of one or more suites (a merge may hold several manifests), from
// their suite reports: each suite's overview, then a section per stream.
std::string SuitePage(const std::vector<SuiteSummary> &suites, const PageFacts &facts);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_PAGE_H
