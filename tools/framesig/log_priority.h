// The log library's own filter, which may hide what --debug asks for.
#ifndef FRAMESIG_TOOLS_LOG_PRIORITY_H
#define FRAMESIG_TOOLS_LOG_PRIORITY_H

#include <stdint.h>

namespace framesig::cli {

// The library writes debug messages (priority 3) when its log mask has the
// debug or MISR dump bit. Android's log library drops them unless its own
// minimum priority allows them, and on a Linux host it starts at info.
// Lowers that minimum when the mask asks for debug messages and the log
// library offers the setting (Android 11's liblog and Debian's have it; the
// stand-in log library prints everything anyway).
void AllowDebugMessages(uint32_t logMask);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_LOG_PRIORITY_H
