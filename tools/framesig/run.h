// The record and check commands.
#ifndef FRAMESIG_TOOLS_RUN_H
#define FRAMESIG_TOOLS_RUN_H

#include "options.h"

namespace framesig::cli {

// Records or checks every frame of the input; returns the exit status.
int RunStreams(const Options &options);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_RUN_H
