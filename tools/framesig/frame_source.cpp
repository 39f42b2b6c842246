/*
 * Reads equal-sized frames one after another from a file or standard input. Open() must succeed
 * before Read(), which fills the caller's buffer or tells a clean end from a truncated last frame
 * and from a read error.
 */
#include "frame_source.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framesig_cli {

FrameSource::~FrameSource() {
  if (ownsFd_) {
    close(fd_);
  }
}

bool FrameSource::Open(const std::string &path, std::string *error) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
    name_ = "standard input";
  } else {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    name_ = "input " + path;
    if (fd_ < 0) {
      *error = "cannot open input " + path + ": " + strerror(errno);
      return false;
    }
    // Set before the checks below, so the destructor also closes a file that they reject; standard
    // input is never closed.
    ownsFd_ = true;
  }
  struct stat info = {};
  if (fstat(fd_, &info) != 0) {
    *error = "cannot inspect " + name_ + ": " + strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = name_ + " is a directory";
    return false;
  }
  regularFile_ = S_ISREG(info.st_mode);
  fileSize_ = regularFile_ ? static_cast<uint64_t>(info.st_size) : 0;
  return true;
}

FrameSource::Result FrameSource::Read(unsigned char *buffer, size_t size) {
  size_t got = 0;
  // A pipe can deliver a frame in pieces. With size 100 and 250 bytes of input, the calls give
  // kFrame, kFrame, then kPartial with partialBytes_ 50.
  while (got < size) {
    const ssize_t n = read(fd_, buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      error_ = errno;
      return Result::kError;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<size_t>(n);
  }
  if (got == size) {
    return Result::kFrame;
  }
  partialBytes_ = got;
  return got == 0 ? Result::kEnd : Result::kPartial;
}

}  // namespace framesig_cli
