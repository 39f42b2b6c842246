#include "info.h"

#include <stdio.h>

#include "cli.h"
#include "framesig.h"
#include "kind.h"
#include "reference.h"

namespace framesig_cli {

namespace {

// Binds a checking checker to the reference, after making sure it is one.
bool OpenReference(const Options &options, VideoCRCCheckerHandle *handle, uint32_t *kind,
                   std::string *error) {
  if (!ResolveKind(options.reference, options.kind, kind, error) ||
      !InspectReference(options.reference, *kind, error)) {
    return false;
  }
  CheckerSettings settings;
  settings.kind = *kind;
  settings.logMask = options.logMask;
  return BindChecker(handle, options.reference, settings, error);
}

}  // namespace

int ShowInfo(const Options &options) {
  VideoCRCCheckerHandle handle = {};
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  std::string error;
  if (!OpenReference(options, &handle, &kind, &error)) {
    fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
    return kExitError;
  }
  const uint32_t total = handle.ops.getTotalCount(&handle);
  handle.ops.destroy(&handle);
  const KindInfo info = DescribeKind(kind);
  printf("%s\n", options.reference.c_str());
  printf("  kind     %s (%s, %s)\n", info.label, info.kindName.c_str(), info.extension.c_str());
  if (kind == VIDEO_CRC_MODE_MISR) {
    printf("  entries  %u lines (one per buffer and field of every frame)\n", total);
  } else {
    printf("  entries  %u CRC values (one per frame)\n", total);
  }
  if (fflush(stdout) != 0 || ferror(stdout) != 0) {
    fprintf(stderr, "%s: cannot write to standard output\n", kProgramName);
    return kExitError;
  }
  return kExitPassed;
}

}  // namespace framesig_cli
