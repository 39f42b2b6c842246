// framesig compare where the build had no libyuv or libspng for its target
// (a cross build): the command is there, and says why it cannot run.
#include "compare/compare_options.h"
#include "program/command_line.h"
#include "program/message.h"

namespace framesig::cli {

void RegisterCompareCommand(CommandLine *cli) {
  CommandDefinition definition;
  definition.name = "compare";
  definition.usage = "compare [OPTIONS] A B";
  definition.summary = "compare two decodes (not in this build)";
  definition.help =
      "Usage: framesig compare [OPTIONS] A B\n"
      "This framesig was built without libyuv and libspng, which compare needs.\n";
  definition.run = []() {
    PrintError("compare is not available: this framesig was built without libyuv and libspng");
    return static_cast<int>(kExitError);
  };
  CLI::App *app = cli->Add(definition);
  app->allow_extras();
}

}  // namespace framesig::cli
