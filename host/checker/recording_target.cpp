/*
 * Takes a recording from a private file to the finished reference. The constructor decides between
 * the private file and writing in place; a caller then locks, lets the checker create path(),
 * starts watching it, asks after growth as frames arrive, and ends with Commit, or with Discard or
 * Outcome when the run failed. For a reference written in place, Lock, Commit and Discard do
 * nothing and Outcome is empty.
 */
#include "checker/recording_target.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "checker/file_target.h"
#include "checker/reference.h"

namespace framesig::host {

namespace {
constexpr const char kPartialSuffix[] = ".partial";
}  // namespace

RecordingTarget::RecordingTarget(const std::string &reference) : reference_(reference) {
  const FileTarget target = ResolveFileTarget(reference);
  partial_ = !target.inPlace;
  if (!partial_) {
    path_ = reference;
    return;
  }
  // The resolved destination is what gets locked and replaced; reference_ keeps the caller's
  // spelling for messages and the sidecar's name.
  destination_ = target.destination;
  path_ = destination_ + kPartialSuffix;
}

bool RecordingTarget::Lock(std::string *error, int *reason) {
  if (!partial_) {
    return true;
  }
  // A path the library cannot bind is refused for that, before a lock file
  // is made for it.
  if (!FitsChecker(path_, true, error)) {
    if (reason != nullptr) {
      *reason = ENAMETOOLONG;
    }
    return false;
  }
  return lock_.Take(destination_, reference_, error, reason);
}

RecordingTarget::~RecordingTarget() {
  if (watched_ >= 0) {
    close(watched_);
  }
}

void RecordingTarget::Watch() {
  struct stat info = {};
  watched_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (watched_ >= 0 && (fstat(watched_, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(watched_);
    watched_ = -1;
  }
  // What the file holds already is the baseline, so a title line written before the first frame
  // does not count as growth.
  size_ = watched_ >= 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

bool RecordingTarget::Grew() {
  struct stat info = {};
  if (watched_ < 0 || fstat(watched_, &info) != 0) {
    return true;
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  // With size_ 9, a file of 18 bytes gives true and stores 18; asked again at 18 it gives false.
  const bool grew = size > size_;
  size_ = size;
  return grew;
}

bool RecordingTarget::Commit(std::string *error, const ReferenceSidecar *sidecar) const {
  if (!partial_) {
    return true;
  }
  // Both names are in one folder, so the rename replaces the reference in a single step and a
  // reader sees either the old file or the new one.
  if (rename(path_.c_str(), destination_.c_str()) != 0) {
    *error = "cannot rename " + path_ + " to " + reference_ + ": " + strerror(errno) +
             "; the recording is in " + path_;
    return false;
  }
  if (sidecar == nullptr) {
    RemoveSidecar(reference_);
    return true;
  }
  // The new reference is already in place here, so a failure from now on concerns the sidecar
  // alone.
  if (!WriteSidecar(reference_, *sidecar, error)) {
    // No sidecar is better than one of the reference that was replaced.
    RemoveSidecar(reference_);
    *error += "; " + reference_ + " is recorded, without its sidecar";
    return false;
  }
  return true;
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
  if (recorded == 0) {
    return "; " + reference_ + " is unchanged";
  }
  return "; " + reference_ + " is unchanged, the " + std::to_string(recorded) +
         (recorded == 1 ? " frame recorded so far is in " : " frames recorded so far are in ") +
         path_;
}

}  // namespace framesig::host
