#include "message.h"

#include <stdio.h>

#include "cli.h"
#include "control_characters.h"
#include "progress.h"

namespace framesig_cli {

void PrintError(const std::string &message) {
  ClearProgressBar();
  fprintf(stderr, "%s: %s\n", kProgramName, EscapeControls(message).c_str());
}

}  // namespace framesig_cli
