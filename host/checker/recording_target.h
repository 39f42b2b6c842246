// Where a recording goes. A reference file is recorded into REF.partial in
// its folder and renamed over REF only when the run succeeds, so a failed,
// interrupted or killed recording leaves a good reference as it was, and
// REF.partial holds the complete lines recorded so far. A device or FIFO
// (/dev/stdout, a pipe to another program) is written directly. A recording
// into REF.partial holds the reference's lock (ReferenceLock) from before
// REF.partial is made until this object goes.
#ifndef FRAMESIG_TOOLS_RECORDING_TARGET_H
#define FRAMESIG_TOOLS_RECORDING_TARGET_H

#include <stdint.h>

#include <string>

#include "checker/file_target.h"
#include "checker/reference_lock.h"
#include "checker/reference_sidecar.h"

namespace framesig::host {

class RecordingTarget {
 public:
  explicit RecordingTarget(const std::string &reference);
  ~RecordingTarget();
  RecordingTarget(const RecordingTarget &) = delete;
  RecordingTarget &operator=(const RecordingTarget &) = delete;

  // What the checker writes: REF.partial, or REF itself.
  const std::string &path() const { return path_; }
  bool partial() const { return partial_; }

  // Takes the reference's lock before path() is made (see ReferenceLock),
  // once path() is known to fit the library's handle. A device or FIFO
  // written directly is not locked. On failure returns false with a
  // one-line *error and *reason (when given) the errno.
  bool Lock(std::string *error, int *reason = nullptr);

  // Starts watching path(), once the checker has created it, for telling
  // whether a frame's lines reached it.
  void Watch();
  // Whether path() has grown since the last call (or Watch); true when it
  // cannot tell (not a regular file).
  bool Grew();

  // Renames REF.partial over REF, then writes REF's sidecar (REF.json) when
  // given one, or removes the sidecar of the reference it replaced, which
  // would tell a check of the new one the old one's layout. On failure
  // returns false with *error. A reference written in place gets no sidecar.
  bool Commit(std::string *error, const ReferenceSidecar *sidecar = nullptr) const;
  // Removes a REF.partial that holds nothing.
  void Discard() const;
  // What became of REF, for a message about a recording that did not
  // succeed: "; REF is unchanged, the 3 frames recorded so far are in
  // REF.partial". Empty when REF is written directly.
  std::string Outcome(uint64_t recorded) const;

 private:
  std::string reference_;
  std::string destination_;  // the file REF.partial replaces: REF, or what REF links to
  std::string path_;
  bool partial_ = false;
  int watched_ = -1;  // path() opened for reading, to fstat
  uint64_t size_ = 0;
  ReferenceLock lock_;
};

}  // namespace framesig::host

#endif  // FRAMESIG_TOOLS_RECORDING_TARGET_H
