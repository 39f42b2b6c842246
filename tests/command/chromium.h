// Headless Chromium for the HTML report tests: the DOM a page builds, and a
// screenshot of it.
#ifndef FRAMESIG_TESTS_CHROMIUM_H
#define FRAMESIG_TESTS_CHROMIUM_H

#include <string>

namespace framesig_test {

// The browser: $FRAMESIG_CHROMIUM, or chromium (or chromium-browser) on
// PATH; "" when there is none.
std::string FindChromium();

// The DOM of the page at path after its scripts ran, serialised by the
// browser; "" when the browser failed.
std::string DumpDom(const std::string &chromium, const std::string &page);

// Renders the page at path into a PNG of width x height; returns whether the
// browser wrote it.
bool Screenshot(const std::string &chromium, const std::string &page, const std::string &png,
                int width, int height);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_CHROMIUM_H
