// The info command: what a reference is and how many entries it holds.
#ifndef FRAMESIG_TOOLS_INFO_H
#define FRAMESIG_TOOLS_INFO_H

#include "options.h"

namespace framesig::cli {

// Shows a reference's kind and entry count; returns the exit status.
int ShowInfo(const Options &options);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_INFO_H
