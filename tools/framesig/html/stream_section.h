// One stream's section of a page: its header, overview, timeline, legend,
// diagnosis and list of faults.
#ifndef FRAMESIG_TOOLS_HTML_STREAM_SECTION_H
#define FRAMESIG_TOOLS_HTML_STREAM_SECTION_H

#include <string>

#include "stream_model.h"

namespace framesig::html {

// The section; id is its element id, the target of the suite overview's
// links.
std::string StreamSection(const StreamModel &model, const std::string &id);

// The first divergence with its cause, a link to its mark in the section
// id; "none" when there is none.
std::string FirstDivergence(const StreamModel &model, const std::string &id);

// "PASS" or "FAIL" with its symbol, in a span of class "result".
std::string ResultBadge(bool passed, const std::string &text);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_STREAM_SECTION_H
