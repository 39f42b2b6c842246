// framesig compare's run: both sides opened (files, pipes or decoder runs),
// compared through host::CompareStreams, and reported as text, JSON, PNG
// pictures and an HTML page.
#ifndef FRAMESIG_TOOLS_COMPARE_COMPARE_RUN_H
#define FRAMESIG_TOOLS_COMPARE_COMPARE_RUN_H

#include "compare/compare_options.h"

namespace framesig::cli {

// The exit status.
int RunCompare(const CompareOptions &options);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_COMPARE_COMPARE_RUN_H
