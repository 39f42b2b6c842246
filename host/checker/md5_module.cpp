// A program that loads libcrypto with libframesig_md5.so on its first MD5
// (platform/program_module.h).
#include "checker/md5_functions.h"
#include "platform/program_module.h"

namespace framesig::host {

namespace {

using TableFunction = const Md5Functions *(*)();

constexpr char kModule[] = "libframesig_md5.so";
constexpr char kTable[] = "FramesigMd5Functions";

struct Loaded {
  const Md5Functions *functions = nullptr;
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

const Md5Functions *Md5FunctionsOfProgram(std::string *error) {
  static const Loaded loaded = Load();
  if (loaded.functions == nullptr) {
    *error = "cannot load MD5 hashing (libcrypto): " + loaded.reason;
  }
  return loaded.functions;
}

}  // namespace framesig::host
