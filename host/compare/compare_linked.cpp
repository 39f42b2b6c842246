// A program with libyuv, libxxhash and libspng linked in.
#include "compare/compare_functions.h"

namespace framesig::host {

const CompareFunctions *CompareFunctionsOfProgram(std::string *) {
  return FramesigCompareFunctions();
}

}  // namespace framesig::host
