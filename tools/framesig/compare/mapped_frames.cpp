/*
 * Gives a comparison one read-only mapping of a whole input, wherever that input comes from.
 * OpenPath() maps a regular file directly and first copies anything else that can be read, such as
 * a pipe, into an unlinked temporary file. OpenDecoder() lets a child process write into such a
 * file and waits for it to end. Both finish in Map(), which sets the pointer and size that the
 * destructor later unmaps, so each object is opened once.
 */
#include "compare/mapped_frames.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"

namespace framesig::cli {

namespace {

constexpr size_t kCopyChunk = 1 << 20;

// An unlinked file in $TMPDIR (or /tmp): gone when closed, whatever happens.
int TemporaryFile(std::string *error) {
  const char *dir = getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/framesig-compare-XXXXXX";
  // mkostemp() writes the chosen name over the X's in place, hence the mutable buffer.
  const int fd = mkostemp(&pattern[0], O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot make a temporary file in " + pattern + ": " + strerror(errno);
    return -1;
  }
  // From here the descriptor, and later the mapping, keeps the contents alive, so no error path
  // has a file to remove.
  unlink(pattern.c_str());
  return fd;
}

// write() may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left.
bool WriteAllBytes(int fd, const char *bytes, size_t count) {
  while (count > 0) {
    const ssize_t done = write(fd, bytes, count);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    bytes += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

// Copies from until its end into to.
bool Spool(int from, int to, const std::string &name, std::string *error) {
  std::vector<char> chunk(kCopyChunk);
  for (;;) {
    const ssize_t got = read(from, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      *error = "cannot read " + name + ": " + strerror(errno);
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (!WriteAllBytes(to, chunk.data(), static_cast<size_t>(got))) {
      *error = "cannot keep " + name + " in a temporary file: " + strerror(errno);
      return false;
    }
  }
}

}  // namespace

MappedFrames::~MappedFrames() {
  if (data_ != nullptr) {
    munmap(const_cast<uint8_t *>(data_), size_);
  }
}

bool MappedFrames::Map(int fd, std::string *error) {
  struct stat info = {};
  if (fstat(fd, &info) != 0) {
    *error = "cannot inspect " + name_ + ": " + strerror(errno);
    return false;
  }
  size_ = static_cast<uint64_t>(info.st_size);
  // mmap() refuses a length of zero, so an empty input succeeds with data() null and size() 0.
  if (size_ == 0) {
    return true;
  }
  void *mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    *error = "cannot map " + name_ + ": " + strerror(errno);
    // Keeps size() from promising bytes that data() does not have.
    size_ = 0;
    return false;
  }
  data_ = static_cast<const uint8_t *>(mapped);
  return true;
}

bool MappedFrames::OpenPath(const std::string &path, std::string *error) {
  name_ = path == "-" ? "standard input" : path;
  int fd = STDIN_FILENO;
  if (path != "-") {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = "cannot open " + path + ": " + strerror(errno);
      return false;
    }
  }
  struct stat info = {};
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    *error = "cannot inspect " + name_ + ": " + strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    *error = name_ + " is a directory";
    ok = false;
  } else if (S_ISREG(info.st_mode)) {
    // Standard input redirected from a regular file comes here too, and is mapped from offset 0
    // whatever its read position.
    ok = Map(fd, error);
  } else {
    const int spool = TemporaryFile(error);
    ok = spool >= 0 && Spool(fd, spool, name_, error) && Map(spool, error);
    if (spool >= 0) {
      // The mapping outlives the descriptor it was made from.
      close(spool);
    }
  }
  if (fd != STDIN_FILENO) {
    close(fd);
  }
  return ok;
}

bool MappedFrames::OpenDecoder(const std::vector<std::string> &argv, const std::string &name,
                               std::string *error) {
  name_ = name;
  const int spool = TemporaryFile(error);
  if (spool < 0) {
    return false;
  }
  pid_t pid = 0;
  bool ok = suite::SpawnDecoder(argv, spool, STDERR_FILENO, &pid, error);
  if (ok) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      *error = "decoder " + name + " failed (" + suite::DescribeStatus(status) + ")";
      ok = false;
    }
  }
  // Only after the decoder has exited is the file's size final, and Map() takes the size just
  // once.
  ok = ok && Map(spool, error);
  close(spool);
  return ok;
}

}  // namespace framesig::cli
