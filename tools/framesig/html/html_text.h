// Text placed in an HTML page.
#ifndef FRAMESIG_TOOLS_HTML_TEXT_H
#define FRAMESIG_TOOLS_HTML_TEXT_H

#include <string>

namespace framesig::html {

// text with the characters that HTML gives a meaning (& < > " ') replaced by
// character references, safe inside elements and quoted attribute values.
std::string Escape(const std::string &text);

// An id or class fragment made of the letters and digits of text, with any
// other character as '-'.
std::string Slug(const std::string &text);

}  // namespace framesig::html

#endif  // FRAMESIG_TOOLS_HTML_TEXT_H
