// The lock a recorder holds on a reference for the whole recording, so that
// two recordings of one reference cannot mix their lines in it or truncate
// each other's private file: the second is refused at once. Every recorder
// takes it: the framesig command and framesigsink through RecordingTarget,
// the Python package's recorder, and the suite around the record it forks.
//
// It is an flock(2) on REF.lock beside the file a recording replaces. The
// reference itself cannot carry it: a recording is renamed over REF, which
// then is another inode, and a lock on the old one would guard nothing. The
// holder removes REF.lock before it lets go, and a recorder that has locked
// REF.lock makes sure the name still leads to the file it locked (else it
// locked a removed one, and starts again). A recorder that dies loses its
// lock with its descriptor; the REF.lock it leaves is taken by the next.
// flock locks an open file, not a process, so two recorders in one process
// (two sinks in a pipeline) exclude each other too.
#ifndef FRAMESIG_HOST_REFERENCE_LOCK_H
#define FRAMESIG_HOST_REFERENCE_LOCK_H

#include <string>

namespace framesig::host {

constexpr const char kLockSuffix[] = ".lock";

class ReferenceLock {
 public:
  ReferenceLock() = default;
  ~ReferenceLock() { Release(); }
  ReferenceLock(const ReferenceLock &) = delete;
  ReferenceLock &operator=(const ReferenceLock &) = delete;

  // Locks file (the file the recording replaces) without waiting. On
  // failure returns false with a one-line *error that calls the reference
  // shown, and *reason (when given) the errno: EWOULDBLOCK when another
  // recorder holds the lock.
  bool Take(const std::string &file, const std::string &shown, std::string *error,
            int *reason = nullptr);
  // Removes the lock file and lets go; nothing when not held.
  void Release();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_REFERENCE_LOCK_H
