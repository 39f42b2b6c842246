/*
 * Looks up a symbol in a module, trying the program's own folder first and the installed module
 * folder second.
 */
#include "platform/program_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace framesig::host {

namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    return std::string();
  }
  // readlink adds no terminating null, so the length has to be passed.
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

void *ProgramModuleSymbol(const char *module, const char *symbol, std::string *reason) {
  const std::string candidates[] = {ProgramFolder() + module,
                                    std::string(FRAMESIG_MODULE_DIR "/") + module};
  for (const std::string &candidate : candidates) {
    // Never closed: what it makes runs its code until the process ends.
    void *loaded = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
      *reason = dlerror();
      // reason keeps this text even if the next candidate succeeds; the returned pointer is what
      // tells success.
      continue;
    }
    if (void *found = dlsym(loaded, symbol)) {
      return found;
    }
    *reason = candidate + " has no " + symbol;
  }
  return nullptr;
}

}  // namespace framesig::host
