// framesig compare where the build had no libyuv or libspng for its target
// (a cross build): the command is there, and says why it cannot run.
#include <string>
#include <vector>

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
      "This framesig was built without libyuv, libxxhash and libspng, which compare\n"
      "needs.\n";
  definition.run = []() {
    PrintError(
        "compare is not available: this framesig was built without libyuv, libxxhash and libspng");
    return static_cast<int>(kExitError);
  };
  CLI::App *app = cli->Add(definition);
  // compare's own options are taken, so that whatever it is given the
  // answer is the same: not in this build.
  static std::vector<std::string> values;
  for (const char *name :
       {"--size", "--format", "--stride", "--plane-height", "--block", "--tolerance", "--window",
        "--bitstream", "--repeat", "--json", "--html", "--pictures"}) {
    app->add_option(name, values)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  for (const char *name : {"--ssim", "--averaged", "-q,--quiet"}) {
    app->add_flag(name);
  }
  app->add_option("operands", values)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace framesig::cli
