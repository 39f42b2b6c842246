// GitHub Actions: an ::error annotation per stream that did not pass (a
// ::warning for an expected failure or a flaky stream), with its cause
// summary, and the Markdown summary added to the job's step summary. Both
// only where GITHUB_ACTIONS says the run is a workflow's.
#ifndef FRAMESIG_TOOLS_SUITE_GITHUB_ACTIONS_H
#define FRAMESIG_TOOLS_SUITE_GITHUB_ACTIONS_H

#include <stdio.h>

#include <string>
#include <vector>

#include "suite_report.h"

namespace framesig::suite {

bool InGitHubActions();

// A workflow command's message: '%', CR and LF as %25, %0D, %0A.
std::string EscapeCommandData(const std::string &text);
// A workflow command's property value: the same, and ':' and ',' as %3A,
// %2C.
std::string EscapeCommandProperty(const std::string &text);

// "::error title=framesig NAME (fail)::FAIL: frames 3-4 differ from
// reference frames 3-4, ... (6 of 8 frames match)%0Acauses: mismatch 2%0Afirst
// divergence: frame 3", one line per stream that did not pass.
void WriteAnnotations(const std::vector<SuiteReport> &suites, FILE *out);

// Appends the Markdown summary to the file GITHUB_STEP_SUMMARY names, if it
// names one. False with the reason when it cannot; what the file held stays.
bool AppendStepSummary(const std::vector<SuiteReport> &suites, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_GITHUB_ACTIONS_H
