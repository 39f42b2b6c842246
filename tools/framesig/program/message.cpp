/*
 * Erases the progress bar, then writes the escaped message as a single line after the program's
 * name.
 */
#include "program/message.h"

#include <stdio.h>

#include "program/program.h"
#include "program/progress.h"
#include "report/control_characters.h"

namespace framesig::cli {

void PrintError(const std::string &message) {
  ClearProgressBar();
  fprintf(stderr, "%s: %s\n", kProgramName, host::EscapeControls(message).c_str());
}

}  // namespace framesig::cli
