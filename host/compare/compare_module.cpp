// A program that loads libyuv, libxxhash and libspng with
// libframesig_compare.so when it first compares (platform/program_module.h).
#include "compare/compare_functions.h"
#include "platform/program_module.h"

namespace framesig::host {

namespace {

constexpr char kModule[] = "libframesig_compare.so";
constexpr char kTable[] = "FramesigCompareFunctions";

}  // namespace

const CompareFunctions *CompareFunctionsOfProgram(std::string *error) {
  static const ModuleTable<CompareFunctions> loaded =
      LoadModuleTable<CompareFunctions>(kModule, kTable);
  if (loaded.functions == nullptr) {
    *error =
        "cannot load the comparison's libraries (libyuv, libxxhash, libspng): " + loaded.reason;
  }
  return loaded.functions;
}

}  // namespace framesig::host
