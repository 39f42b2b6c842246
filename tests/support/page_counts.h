// What tests/support/html_page_check.py counts with Python's own parsers: the causes
// of a JSON check or suite report, the marks and rows of a page (or of a
// browser's DOM dump of it), the size and colours of a screenshot.
#ifndef FRAMESIG_TESTS_PAGE_COUNTS_H
#define FRAMESIG_TESTS_PAGE_COUNTS_H

#include <map>
#include <string>

namespace framesig_test {

using Counts = std::map<std::string, long>;

// mode is "json", "dom" or "png" (extra: " WIDTH HEIGHT").
Counts PythonCounts(const std::string &mode, const std::string &path,
                    const std::string &extra = std::string());

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_PAGE_COUNTS_H
