#include "message.h"

#include <stdio.h>

#include "cli.h"
#include "progress.h"

namespace framesig_cli {

void PrintError(const std::string &message) {
  ClearProgressBar();
  fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

}  // namespace framesig_cli
