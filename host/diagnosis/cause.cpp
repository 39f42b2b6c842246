/*
 * Turns a cause into its fixed lowercase word.
 */
#include "diagnosis/cause.h"

namespace framesig::host {

const char *CauseName(Cause cause) {
  switch (cause) {
    case Cause::kMatch:
      return "match";
    case Cause::kMismatch:
      return "mismatch";
    case Cause::kRepeat:
      return "repeat";
    case Cause::kMoved:
      return "moved";
    case Cause::kExtra:
      return "extra";
    case Cause::kDropped:
      return "dropped";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "match";
}

}  // namespace framesig::host
