// A program that loads libcrypto with libframesig_md5.so on its first MD5
// (platform/program_module.h).
#include "checker/md5_functions.h"
#include "platform/program_module.h"

namespace framesig::host {

namespace {

constexpr char kModule[] = "libframesig_md5.so";
constexpr char kTable[] = "FramesigMd5Functions";

}  // namespace

const Md5Functions *Md5FunctionsOfProgram(std::string *error) {
  static const ModuleTable<Md5Functions> loaded = LoadModuleTable<Md5Functions>(kModule, kTable);
  if (loaded.functions == nullptr) {
    *error = "cannot load MD5 hashing (libcrypto): " + loaded.reason;
  }
  return loaded.functions;
}

}  // namespace framesig::host
