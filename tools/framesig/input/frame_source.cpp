/*
 * Opens a path or standard input and fills the caller's buffer with one record per Read call. Open
 * stores the descriptor and learns from fstat whether it is a regular file, and WaitForInput uses
 * that to decide whether to poll. Read loops over WaitForInput and read until the record is full,
 * the input ends, a read fails or a stop signal is seen.
 */
#include "input/frame_source.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program/interrupt.h"

namespace framesig::cli {

FrameSource::~FrameSource() {
  // Only a descriptor that Open got from open() is closed; standard input stays open.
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

bool FrameSource::WaitForInput() const {
  if (InterruptSignal() != 0) {
    return false;
  }
  // A regular file never keeps the reader waiting.
  const int interrupt = InterruptDescriptor();
  if (regularFile_ || interrupt < 0) {
    return true;
  }
  // Polling the interrupt descriptor too lets a signal end the wait even if it came just before
  // poll began.
  pollfd fds[2] = {{fd_, POLLIN, 0}, {interrupt, POLLIN, 0}};
  while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    if (InterruptSignal() != 0) {
      return false;
    }
  }
  return InterruptSignal() == 0;
}

FrameSource::Result FrameSource::Read(unsigned char *buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    if (!WaitForInput()) {
      return Result::kInterrupted;
    }
    const ssize_t n = read(fd_, buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) {
        if (InterruptSignal() != 0) {
          return Result::kInterrupted;
        }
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
  // If 300 of 800 bytes came before the end, partialBytes_ becomes 300 and the result is kPartial.
  if (got == size) {
    return Result::kFrame;
  }
  partialBytes_ = got;
  return got == 0 ? Result::kEnd : Result::kPartial;
}

}  // namespace framesig::cli
