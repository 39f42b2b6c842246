/*
 * Writes an error line to standard error, clearing the progress bar first and passing the message
 * through EscapeControls.
 */
#include "message.h"

#include <stdio.h>

#include "cli.h"
#include "progress.h"
#include "report/control_characters.h"

namespace framesig::cli {

void PrintError(const std::string &message) {
  ClearProgressBar();
  fprintf(stderr, "%s: %s\n", kProgramName, host::EscapeControls(message).c_str());
}

}  // namespace framesig::cli
