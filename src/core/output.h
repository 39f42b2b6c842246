// Making a recorded frame durable, and reporting when it could not be.
#ifndef FRAMESIG_CORE_OUTPUT_H
#define FRAMESIG_CORE_OUTPUT_H

#include "framesig.h"

namespace framesig {

// Ends a recording call: flushes the handle's output file so that the frame's
// lines are on disc before the call returns (a client killed later loses no
// recorded frame). Returns VIDEO_CRC_OK, or VIDEO_CRC_ERR_BAD_PARAM after an
// error message naming fileName and the system's reason when a write or the
// flush failed. The stream's error indicator is sticky: once a frame is lost,
// every later recording call on the handle fails too, because the file is no
// longer a faithful reference.
int32_t CommitRecordedFrame(VideoCRCCheckerHandle *handle);

// Closes the handle's file, logging a close that fails (buffered lines lost).
void CloseHandleFile(VideoCRCCheckerHandle *handle);

}  // namespace framesig

#endif  // FRAMESIG_CORE_OUTPUT_H
