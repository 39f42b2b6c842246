// The page of a compare run, from its JSON report: the summary, then each
// pair that differs with its planes' numbers and, where drawn, A, B and the
// heat map side by side.
#ifndef FRAMESIG_TOOLS_HTML_COMPARE_PAGE_H
#define FRAMESIG_TOOLS_HTML_COMPARE_PAGE_H

#include <string>

#include <nlohmann/json.hpp>

#include "html_page.h"

namespace framesig::html {

std::string ComparePage(const nlohmann::json &report, const PageFacts &facts);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_COMPARE_PAGE_H
