// A build without libcrypto for its target: the MD5 kind is there, its
// hasher is not.
#include "checker/md5_functions.h"

namespace framesig::host {

const Md5Functions *Md5FunctionsOfProgram(std::string *error) {
  *error = "this framesig was built without libcrypto (OpenSSL), so it has no MD5 kind";
  return nullptr;
}

}  // namespace framesig::host
