// How the page shows each cause: name, colour, pattern and symbol, so that
// colour is never the only signal.
#ifndef FRAMESIG_TOOLS_HTML_CAUSES_H
#define FRAMESIG_TOOLS_HTML_CAUSES_H

#include <string>

namespace framesig::html {

struct CauseStyle {
  const char *name;    // the report's cause, and the data-cause value
  const char *label;   // legend text
  const char *colour;  // at least 3:1 against white (WCAG 1.4.11)
  const char *symbol;  // shown beside the colour in the legend and tooltips
  int severity;        // a bin takes the colour of its most severe frame
  const char *hatch;   // the pattern over the colour as a CSS background image, or ""
};

// Every cause the page draws, in legend order.
extern const CauseStyle kCauseStyles[];
extern const int kCauseStyleCount;

// The style of a cause name; "other" for names the page does not know.
const CauseStyle &StyleOf(const std::string &cause);

// The SVG <defs> with one fill pattern per cause (id "fs-p-<name>").
std::string PatternDefs();

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_CAUSES_H
