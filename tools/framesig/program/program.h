// The program's name and version, as its messages, its --version and the
// reports it writes carry them.
#ifndef FRAMESIG_TOOLS_PROGRAM_PROGRAM_H
#define FRAMESIG_TOOLS_PROGRAM_PROGRAM_H

#include "framesig.h"

namespace framesig::cli {

constexpr const char kProgramName[] = "framesig";

// The command carries the version of the library it is shipped with.
constexpr const char kProgramVersion[] = FRAMESIG_VERSION_STRING;

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_PROGRAM_H
