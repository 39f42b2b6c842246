// The outputs of a record or check run, checked against its inputs before
// anything is created: no output may overwrite an input or another output.
#ifndef FRAMESIG_TOOLS_OUTPUT_OUTPUT_PATHS_H
#define FRAMESIG_TOOLS_OUTPUT_OUTPUT_PATHS_H

#include <string>

#include "options.h"

namespace framesig::cli {

// Refuses a run whose outputs would overwrite its inputs (a named input,
// the file behind standard input, a checked reference) or each other, by
// name or by device and inode (symbolic and hard links), and a record that
// would replace a non-empty reference without --force. On a problem returns
// false with a one-line *error.
bool CheckOutputPaths(const Options &options, std::string *error);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_OUTPUT_OUTPUT_PATHS_H
