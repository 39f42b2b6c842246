// framesig's own shared objects that a program loads only when a run needs
// them (FFmpeg's decoder, libcrypto's MD5, the comparison's libraries, the
// results histories), so that every other run starts without the libraries
// they pull in. A module lies beside the program in the build tree and in
// LIBDIR/framesig once installed.
#ifndef FRAMESIG_HOST_PLATFORM_PROGRAM_MODULE_H
#define FRAMESIG_HOST_PLATFORM_PROGRAM_MODULE_H

#include <string>

namespace framesig::host {

// The address of symbol in the module file name ("libframesig_libav.so"),
// loaded on first use and never unloaded; null with the loader's reason.
void *ProgramModuleSymbol(const char *module, const char *symbol, std::string *reason);

// A module's table of functions, which it hands out from a function named
// symbol; functions is null, and reason says why, when it cannot be loaded.
template <typename Table>
struct ModuleTable {
  const Table *functions = nullptr;
  std::string reason;
};

template <typename Table>
ModuleTable<Table> LoadModuleTable(const char *module, const char *symbol) {
  using TableFunction = const Table *(*)();
  ModuleTable<Table> loaded;
  const auto table =
      reinterpret_cast<TableFunction>(ProgramModuleSymbol(module, symbol, &loaded.reason));
  if (table != nullptr) {
    loaded.functions = table();
  }
  return loaded;
}

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_PLATFORM_PROGRAM_MODULE_H
