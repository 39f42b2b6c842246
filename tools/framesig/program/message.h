// The command's messages on standard error: one line each, after the
// program's name, with the progress bar out of their way.
#ifndef FRAMESIG_TOOLS_PROGRAM_MESSAGE_H
#define FRAMESIG_TOOLS_PROGRAM_MESSAGE_H

#include <string>

namespace framesig::cli {

// "framesig: message", on one line whatever the names in it hold: its
// controls are escaped.
void PrintError(const std::string &message);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_MESSAGE_H
