// Making a recorded frame durable, and reporting when it could not be.
#ifndef FRAMESIG_CORE_OUTPUT_H
#define FRAMESIG_CORE_OUTPUT_H

#include <sys/types.h>

#include "framesig.h"

namespace framesig {

// Starts a recording call: the offset at which the frame's lines will begin,
// or -1 when the output cannot tell its position (a pipe). The previous
// call's flush emptied the stream's buffer, so this is the end of the last
// complete record.
off_t BeginRecordedFrame(VideoCRCCheckerHandle *handle);

// Ends a recording call: flushes the handle's output file so that the frame's
// lines are on disc before the call returns (a client killed later loses no
// recorded frame). Returns VIDEO_CRC_OK, or VIDEO_CRC_ERR_BAD_PARAM after an
// error message naming fileName and the system's reason when a write or the
// flush failed. A failed frame is taken out of the file again, back to
// frameStart, so the file never ends in a cut-off line or a partial set. The
// stream's error indicator is sticky: once a frame is lost, every later
// recording call on the handle fails too, because the file is no longer a
// faithful reference.
int32_t CommitRecordedFrame(VideoCRCCheckerHandle *handle, off_t frameStart);

// Closes the handle's file, logging a close that fails (buffered lines lost).
void CloseHandleFile(VideoCRCCheckerHandle *handle);

}  // namespace framesig

#endif  // FRAMESIG_CORE_OUTPUT_H
