#include "compare/compare_functions.h"

#include <stdio.h>
#include <stdlib.h>

namespace framesig::host {

bool CompareAvailable(std::string *error) {
  return CompareFunctionsOfProgram(error) != nullptr;
}

const CompareFunctions &CompareLibraries() {
  static std::string reason;
  static const CompareFunctions *const functions = CompareFunctionsOfProgram(&reason);
  if (functions == nullptr) {
    // A front end that compares without asking CompareAvailable first: no
    // result can be made, and none may be given.
    fprintf(stderr, "framesig: compared without the comparison's libraries: %s\n", reason.c_str());
    abort();
  }
  return *functions;
}

}  // namespace framesig::host
