// A program that loads libyuv, libxxhash and libspng with
// libframesig_compare.so when it first compares (platform/program_module.h).
#include "compare/compare_functions.h"
#include "platform/program_module.h"

namespace framesig::host {

namespace {

using TableFunction = const CompareFunctions *(*)();

constexpr char kModule[] = "libframesig_compare.so";
constexpr char kTable[] = "FramesigCompareFunctions";

struct Loaded {
  const CompareFunctions *functions = nullptr;
  std::string reason;
};

Loaded Load() {
  Loaded loaded;
  const auto table =
      reinterpret_cast<TableFunction>(ProgramModuleSymbol(kModule, kTable, &loaded.reason));
  if (table != nullptr) {
    loaded.functions = table();
  }
  return loaded;
}

}  // namespace

const CompareFunctions *CompareFunctionsOfProgram(std::string *error) {
  static const Loaded loaded = Load();
  if (loaded.functions == nullptr) {
    *error =
        "cannot load the comparison's libraries (libyuv, libxxhash, libspng): " + loaded.reason;
  }
  return loaded.functions;
}

}  // namespace framesig::host
