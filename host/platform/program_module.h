// framesig's own shared objects that a program loads only when a run needs
// them (FFmpeg's decoder, the PostgreSQL history), so that every other run
// starts without the libraries they pull in. A module lies beside the
// program in the build tree and in LIBDIR/framesig once installed.
#ifndef FRAMESIG_HOST_PLATFORM_PROGRAM_MODULE_H
#define FRAMESIG_HOST_PLATFORM_PROGRAM_MODULE_H

#include <string>

namespace framesig::host {

// The address of symbol in the module file name ("libframesig_libav.so"),
// loaded on first use and never unloaded; null with the loader's reason.
void *ProgramModuleSymbol(const char *module, const char *symbol, std::string *reason);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_PLATFORM_PROGRAM_MODULE_H
