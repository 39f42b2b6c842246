/*
 * Chooses where a recording is written and what becomes of it afterwards. A missing or regular
 * reference gets a partial file beside it, which Commit renames over the reference and Discard
 * removes; anything else, such as a device or FIFO, is written directly, and both calls then leave
 * it alone.
 */
#include "recording_target.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framesig_cli {

namespace {
constexpr const char kPartialSuffix[] = ".partial";
}  // namespace

RecordingTarget::RecordingTarget(const std::string &reference) : reference_(reference) {
  struct stat info = {};
  const bool exists = stat(reference.c_str(), &info) == 0;
  partial_ = !exists || S_ISREG(info.st_mode);
  if (!partial_) {
    path_ = reference;
    return;
  }
  // Through a symbolic link the recording replaces the file it names, as
  // writing it in place did, and the link stays.
  char *real = exists ? realpath(reference.c_str(), nullptr) : nullptr;
  if (real != nullptr) {
    destination_ = real;
    free(real);
  } else {
    destination_ = reference;
  }
  // The suffix goes on the resolved name, which keeps both files in one directory: rename cannot
  // cross file systems.
  path_ = destination_ + kPartialSuffix;
}

bool RecordingTarget::Size(uint64_t *size) const {
  struct stat info = {};
  // A pipe or device has no meaningful size, so it is refused like a missing file.
  if (stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

bool RecordingTarget::Commit(std::string *error) const {
  // When the rename fails the partial file is kept, and the error says where it is, so the
  // recorded frames are not lost.
  if (!partial_ || rename(path_.c_str(), destination_.c_str()) == 0) {
    return true;
  }
  *error = "cannot rename " + path_ + " to " + reference_ + ": " + strerror(errno) +
           "; the recording is in " + path_;
  return false;
}

void RecordingTarget::Discard() const {
  if (partial_) {
    unlink(path_.c_str());
  }
}

std::string RecordingTarget::Outcome(uint64_t recorded) const {
  if (!partial_) {
    return std::string();
  }
  // With no frame recorded there is nothing worth pointing to, so the partial file is not
  // mentioned.
  if (recorded == 0) {
    return "; " + reference_ + " is unchanged";
  }
  return "; " + reference_ + " is unchanged, the " + std::to_string(recorded) +
         (recorded == 1 ? " frame recorded so far is in " : " frames recorded so far are in ") +
         path_;
}

}  // namespace framesig_cli
