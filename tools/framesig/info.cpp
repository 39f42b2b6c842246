/*
 * Prints the kind and entry count of a reference file. ShowInfo opens a copy of the reference,
 * OpenReference settles its kind and binds a checker to it, and the checker is then asked for its
 * total and destroyed before anything is printed.
 */
#include "info.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "checker/kind.h"
#include "checker/reference.h"
#include "framesig.h"
#include "program/command_line.h"
#include "program/message.h"
#include "report/control_characters.h"

namespace framesig::cli {

namespace {

// Binds a checking checker to the reference, after making sure it is one.
bool OpenReference(const Options &options, const host::ReferenceCopy &copy,
                   VideoCRCCheckerHandle *handle, uint32_t *kind, std::string *error) {
  // The order matters: ResolveKind fills in *kind, which the inspection and the settings below
  // then use.
  if (!host::ResolveKind(options.reference, options.kind, kind, error) ||
      !host::InspectReference(copy.path(), options.reference, *kind, error)) {
    return false;
  }
  host::CheckerSettings settings;
  settings.kind = *kind;
  settings.logMask = options.logMask;
  return host::BindChecker(handle, copy.path(), options.reference, settings, error);
}

}  // namespace

int ShowInfo(const Options &options) {
  VideoCRCCheckerHandle handle = {};
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  std::string error;
  host::ReferenceCopy copy;
  if (!copy.Open(options.reference, &error) ||
      !OpenReference(options, copy, &handle, &kind, &error)) {
    PrintError(error);
    return kExitError;
  }
  // Has to be read before destroy, which ends the use of the handle.
  const uint32_t total = handle.ops.getTotalCount(&handle);
  handle.ops.destroy(&handle);
  const host::KindInfo info = host::DescribeKind(kind);
  // The path comes from the command line and may hold control characters, which would otherwise
  // reach the terminal.
  printf("%s\n", host::EscapeControls(options.reference).c_str());
  printf("  kind     %s (%s, %s)\n", info.label, info.kindName.c_str(), info.extension.c_str());
  if (kind == VIDEO_CRC_MODE_MISR) {
    printf("  entries  %u lines (one per buffer and field of every frame)\n", total);
  } else {
    printf("  entries  %u CRC values (one per frame)\n", total);
  }
  // printf only fills a buffer, so a full disk or closed pipe may show up first at this flush.
  // Without it the command could report success for output that was lost.
  if (fflush(stdout) != 0 || ferror(stdout) != 0) {
    PrintError(std::string("cannot write to standard output: ") + strerror(errno));
    return kExitError;
  }
  return kExitPassed;
}

}  // namespace framesig::cli
