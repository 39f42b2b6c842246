#include "output.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "log.h"

namespace framesig {

namespace {
constexpr size_t kReasonSize = 128;
constexpr size_t kNameSize = sizeof(VideoCRCCheckerHandle::fileName);

// The system's text for errno, without the thread-unsafe strerror.
const char *Reason(int error, char (&buffer)[kReasonSize]) {
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(error, buffer, sizeof buffer);
#else
  return strerror_r(error, buffer, sizeof buffer) == 0 ? buffer : "unknown error";
#endif
}

// The name field is client memory: print at most its 299 characters.
int NameLength(const VideoCRCCheckerHandle *handle) {
  return static_cast<int>(strnlen(handle->fileName, kNameSize - 1));
}

// Cuts the file back to where the failed frame began and moves the stream
// there, so that a later write (once space is freed) follows the last
// complete record instead of leaving a gap. The C library has already
// dropped the bytes it could not deliver. Outputs that cannot be truncated
// (devices) keep what reached them. errno keeps the write's reason, which
// callers report.
void RemoveFailedFrame(FILE *file, off_t frameStart) {
  const int reason = errno;
  if (frameStart >= 0 && ftruncate(fileno(file), frameStart) == 0) {
    fseeko(file, frameStart, SEEK_SET);
  }
  errno = reason;
}

}  // namespace

off_t BeginRecordedFrame(VideoCRCCheckerHandle *handle) {
  // errno carries a failed write's reason into CommitRecordedFrame; a pipe's
  // failed position query must not stand in for it.
  const int saved = errno;
  const off_t start = ftello(handle->file);
  errno = saved;
  return start;
}

int32_t CommitRecordedFrame(VideoCRCCheckerHandle *handle, off_t frameStart) {
  // A write of this call that failed before anything reached the descriptor
  // (a stream not open for writing) left its reason in errno; the flush then
  // has nothing to write and sets none.
  const int writeError = errno;
  errno = 0;
  const bool flushed = fflush(handle->file) == 0;
  if (flushed && ferror(handle->file) == 0) {
    return VIDEO_CRC_OK;
  }
  const int flushError = errno;
  const int error = flushError != 0 ? flushError : writeError != 0 ? writeError : EIO;
  RemoveFailedFrame(handle->file, frameStart);
  char reason[kReasonSize];
  LOG_ERROR("Unable to write CRC file %.*s (%s)", NameLength(handle), handle->fileName,
            Reason(error, reason));
  return VIDEO_CRC_ERR_BAD_PARAM;
}

void CloseHandleFile(VideoCRCCheckerHandle *handle) {
  if (handle->file == nullptr) {
    return;
  }
  errno = 0;
  const bool closed = fclose(handle->file) == 0;
  handle->file = nullptr;
  if (!closed) {
    char reason[kReasonSize];
    LOG_ERROR("Unable to close CRC file %.*s (%s)", NameLength(handle), handle->fileName,
              Reason(errno != 0 ? errno : EIO, reason));
  }
}

}  // namespace framesig
