// A page of its own for each stream whose check ran (suite --pages DIR),
// for CI dashboards that attach a file to a test case.
#ifndef FRAMESIG_TOOLS_SUITE_STREAM_PAGES_H
#define FRAMESIG_TOOLS_SUITE_STREAM_PAGES_H

#include <string>

#include "suite_report.h"

namespace framesig::suite {

// Writes DIR/NAME.html for every stream with a check report (the folder is
// made when missing) and notes each page's path in its outcome. False with
// the reasons of the pages that could not be written; the others are.
bool WriteStreamPages(const std::string &dir, SuiteReport *report, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_STREAM_PAGES_H
