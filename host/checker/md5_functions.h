// The few libcrypto calls an MD5 hasher makes, as a table, so that a program
// can take them linked in (the element, the Python extension, the tests) or
// from the module libframesig_md5.so on the first MD5 (the command, whose
// every other run would otherwise load libcrypto at start-up for nothing).
// Which one a program gets is decided when it is linked: host/CMakeLists.txt.
#ifndef FRAMESIG_HOST_MD5_FUNCTIONS_H
#define FRAMESIG_HOST_MD5_FUNCTIONS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace framesig::host {

struct Md5Functions {
  void *(*make)();  // a new hashing context, or null where libcrypto refuses
  void (*free)(void *context);
  bool (*begin)(void *context);
  bool (*add)(void *context, const void *bytes, size_t count);
  bool (*end)(void *context, uint8_t *digest);  // kMd5Bytes bytes
};

// The program's table, or null with the one-line reason in *error.
const Md5Functions *Md5FunctionsOfProgram(std::string *error);

}  // namespace framesig::host

// The table the module exports and a linked program calls directly.
extern "C" const framesig::host::Md5Functions *FramesigMd5Functions();

#endif  // FRAMESIG_HOST_MD5_FUNCTIONS_H
