#include "program/report_output.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "checker/file_target.h"

namespace framesig::cli {

namespace {

constexpr const char kPartialSuffix[] = ".partial-";
// New files get what fopen gives them: read and write for all, less the
// umask.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// Names tried beside the report before giving up: another run's file keeps
// its name.
constexpr int kNameAttempts = 100;

// Creates the file beside destination that will replace it, with the mode
// destination has; returns its descriptor and *name, or -1 with errno.
int CreateBeside(const std::string &destination, std::string *name) {
  static unsigned counter = 0;
  struct stat existing = {};
  const bool exists = stat(destination.c_str(), &existing) == 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *name =
        destination + kPartialSuffix + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno == EEXIST) {
      continue;
    }
    if (fd >= 0 && exists && fchmod(fd, existing.st_mode & kPermissionBits) != 0) {
      const int reason = errno;
      close(fd);
      unlink(name->c_str());
      errno = reason;
      return -1;
    }
    return fd;
  }
  return -1;
}

}  // namespace

bool ReportOutput::Open(const std::string &path, std::string *reason) {
  Discard();
  if (path == kStdoutPath) {
    file_ = stdout;
    return true;
  }
  const host::FileTarget target = host::ResolveFileTarget(path);
  if (target.inPlace) {
    file_ = fopen(path.c_str(), "w");
  } else {
    OpenBeside(target.destination);
  }
  if (file_ == nullptr) {
    *reason = strerror(errno);
    return false;
  }
  return true;
}

void ReportOutput::OpenBeside(const std::string &destination) {
  // A report its owner made read-only stays so, as when it was opened for
  // writing in place.
  if (access(destination.c_str(), F_OK) == 0 && access(destination.c_str(), W_OK) != 0) {
    return;
  }
  std::string temporary;
  const int fd = CreateBeside(destination, &temporary);
  if (fd < 0) {
    return;
  }
  file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    const int failure = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = failure;
    return;
  }
  destination_ = destination;
  temporary_ = temporary;
}

bool ReportOutput::Close(std::string *reason) {
  errno = 0;
  bool written = fflush(file_) == 0 && ferror(file_) == 0;
  int failure = errno;
  // Synced before the rename, so that the report is never in place with
  // part of its text still in the page cache.
  if (written && !temporary_.empty() && fsync(fileno(file_)) != 0) {
    written = false;
    failure = errno;
  }
  if (file_ != stdout && fclose(file_) != 0 && written) {
    written = false;
    failure = errno;
  }
  file_ = nullptr;
  if (!written) {
    *reason = strerror(failure != 0 ? failure : EIO);
  }
  return written;
}

bool ReportOutput::Commit(std::string *reason) {
  if (file_ == nullptr) {
    return true;
  }
  if (!Close(reason)) {
    Discard();
    return false;
  }
  if (!temporary_.empty() && rename(temporary_.c_str(), destination_.c_str()) != 0) {
    *reason = strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReportOutput::Discard() {
  if (file_ != nullptr && file_ != stdout) {
    fclose(file_);
  }
  file_ = nullptr;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace framesig::cli
