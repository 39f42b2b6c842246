#include "checker/reference_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framesig::host {

namespace {

// Read and write for whoever may record the reference, as the umask allows.
constexpr mode_t kLockFileMode = 0666;
// Each further attempt follows a holder that removed its lock file between
// this recorder's open and its lock; recorders never come and go that fast.
constexpr int kLockAttempts = 16;

// A link or a folder where the lock file goes.
bool LockFileAtFault(int failure) {
  return failure == ELOOP || failure == EISDIR;
}

bool SameFile(int fd, const std::string &path) {
  struct stat held = {};
  struct stat named = {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

bool ReferenceLock::Take(const std::string &file, const std::string &shown, std::string *error,
                         int *reason) {
  Release();
  const std::string path = file + kLockSuffix;
  int failure = 0;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) {
      failure = errno;
      // A fault of the folder is what the reference itself would meet.
      *error = "cannot create " + shown + ": " + strerror(failure);
      if (LockFileAtFault(failure)) {
        *error += " (its lock file " + path + ")";
      }
      break;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      failure = errno;
      close(fd);
      *error = failure == EWOULDBLOCK
                   ? "cannot record " + shown + ": another recording of it is under way (" + path +
                         " is locked)"
                   : "cannot lock " + path + " for recording " + shown + ": " + strerror(failure);
      break;
    }
    if (SameFile(fd, path)) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    close(fd);
  }
  if (failure == 0) {
    failure = EAGAIN;
    *error = "cannot lock " + path + " for recording " + shown + ": it keeps being replaced";
  }
  if (reason != nullptr) {
    *reason = failure;
  }
  return false;
}

void ReferenceLock::Release() {
  if (fd_ < 0) {
    return;
  }
  // Removed while still held: a recorder that locks it after this finds the
  // name gone and makes a lock file of its own.
  unlink(path_.c_str());
  close(fd_);
  fd_ = -1;
}

}  // namespace framesig::host
