/*
 * Maps a file read-only and hands out pointers into it. Map stores base and size only after mmap
 * succeeds, so after a failure the destructor has nothing to unmap. SameSize compares the file's
 * present size with the mapped one, because touching pages beyond the end of a shrunken file
 * raises SIGBUS.
 */
#include "input/mapped_file.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "input/bus_guard.h"

namespace framesig::cli {

MappedFile::~MappedFile() {
  if (base_ != nullptr) {
    munmap(base_, static_cast<size_t>(size_));
  }
}

bool MappedFile::Map(int fd, uint64_t size, std::string *error) {
  void *base = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (base == MAP_FAILED) {
    *error = strerror(errno);
    return false;
  }
  base_ = static_cast<unsigned char *>(base);
  size_ = size;
  // Read ahead of the frames being checked; a failure only costs speed.
  madvise(base, static_cast<size_t>(size), MADV_SEQUENTIAL);
  InstallBusGuard();
  return true;
}

bool MappedFile::SameSize(int fd, uint64_t *now) const {
  struct stat info = {};
  if (fstat(fd, &info) != 0) {
    *now = 0;
    return false;
  }
  *now = static_cast<uint64_t>(info.st_size);
  return *now == size_;
}

}  // namespace framesig::cli
