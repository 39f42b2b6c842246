// A program with libcrypto linked in.
#include "checker/md5_functions.h"

namespace framesig::host {

const Md5Functions *Md5FunctionsOfProgram(std::string *) {
  return FramesigMd5Functions();
}

}  // namespace framesig::host
