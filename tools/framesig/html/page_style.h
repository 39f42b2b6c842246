// The page's inline style sheet and script: the page fetches nothing.
#ifndef FRAMESIG_TOOLS_HTML_PAGE_STYLE_H
#define FRAMESIG_TOOLS_HTML_PAGE_STYLE_H

#include <string>

namespace framesig::html {

// The <style> element: layout, the cause fills, focus rings and print rules.
std::string StyleElement();

// The <script> element: expanding bins, and showing the mark under the
// pointer or the focus in its section's detail line.
std::string ScriptElement();

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_PAGE_STYLE_H
