// Which characters are controls, and how each kind of output shows them.
// Stream names, paths and a decoder's messages can hold any bytes; written
// out as they are, a carriage return, an escape sequence or a bidirectional
// override could overwrite a line, clear the screen or make a failing
// stream read as passing. Every writer of such text passes it through one
// of the forms here.
//
// The controls: C0 (U+0000-U+001F, tab, line feed and carriage return
// included), DEL, C1 (U+0080-U+009F), the line and paragraph separators, and
// the bidirectional embeddings, overrides and isolates. A byte that is not
// part of a UTF-8 sequence is treated like one.
#ifndef FRAMESIG_HOST_CONTROL_CHARACTERS_H
#define FRAMESIG_HOST_CONTROL_CHARACTERS_H

#include <string>

namespace framesig::host {

// U+FFFD REPLACEMENT CHARACTER, in UTF-8: what stands in the reports for
// bytes that cannot appear there.
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// text with every byte sequence that is not UTF-8 replaced by U+FFFD, so
// that paths of any bytes give valid JSON (whose writer escapes the
// controls itself).
std::string ValidUtf8(const std::string &text);

// For a line on a terminal or in a text report: every control as a C
// escape (\t, \n, \r, \x1b, \x7f; \u009b, \u202e past ASCII) and every byte
// that is not UTF-8 as \xHH, so that the text stays on its line and shows
// what it holds. Backslashes stay as they are: escaping them would mangle
// messages that quote text already escaped.
std::string EscapeControls(const std::string &text);

// For XML and Markdown: valid UTF-8 with every control other than tab and
// line feed, and every byte that is not UTF-8, replaced by U+FFFD. XML 1.0
// cannot hold most C0 controls even as character references, and a
// carriage return would not survive its parser.
std::string ReplaceControls(const std::string &text);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_CONTROL_CHARACTERS_H
