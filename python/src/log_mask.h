// The library's process-wide log mask, and the log library's own filter.
#ifndef FRAMESIG_PYTHON_LOG_MASK_H
#define FRAMESIG_PYTHON_LOG_MASK_H

#include <stdint.h>

namespace framesig::python {

// Sets the library's log mask. The library writes debug messages (priority
// 3) when the mask has the debug or MISR dump bit; Android's log library
// drops them unless its own minimum priority allows them, and on a Linux
// host it starts at info. The minimum is lowered then, where the log library
// offers the setting (Android 11's and Debian's do).
void SetLogMask(int32_t mask);

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_LOG_MASK_H
