/*
 * Finds a video's picture size by running ffprobe as a child process and parsing the short text it
 * prints. The answer comes back through a pipe, which is drained before the child is reaped. A
 * failure at any step ends in false and a message naming the path, with the caller's width and
 * height left untouched.
 */
#include "vector_probe.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "child_process.h"

namespace framesig::suite {

namespace {

constexpr size_t kMaxAnswer = 256;

// Everything fd gives up to its end, at most kMaxAnswer bytes.
std::string ReadAll(int fd) {
  std::string text;
  char chunk[kMaxAnswer];
  ssize_t got = 0;
  // A read of 0 is the end of the pipe; one interrupted by a signal is retried, and another error
  // keeps what came so far.
  while (text.size() < kMaxAnswer && (got = read(fd, chunk, sizeof chunk)) != 0) {
    if (got > 0) {
      text.append(chunk, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  return text;
}

}  // namespace

bool ProbeSize(const std::string &path, uint32_t *width, uint32_t *height, std::string *error) {
  // "file:" keeps a ':' in the name from being read as a protocol.
  const std::vector<std::string> argv = {"ffprobe",
                                         "-v",
                                         "error",
                                         "-select_streams",
                                         "v:0",
                                         "-show_entries",
                                         "stream=width,height",
                                         "-of",
                                         "csv=s=x:p=0",
                                         "file:" + path};
  int out[2];
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0 || !MakePipe(out, error)) {
    if (devNull >= 0) {
      close(devNull);
    }
    *error = "cannot ask ffprobe for the size of " + path;
    return false;
  }
  pid_t pid = -1;
  const bool spawned = SpawnDecoder(argv, out[1], devNull, &pid, error);
  // The parent's copy of the write end must go before reading, or the pipe would never report its
  // end and ReadAll could wait forever.
  close(out[1]);
  close(devNull);
  const std::string answer = spawned ? ReadAll(out[0]) : std::string();
  // Closed before the wait, so that a child with more to write gets an error instead of blocking
  // on a full pipe.
  close(out[0]);
  int status = 0;
  if (spawned) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  unsigned long w = 0, h = 0;
  // "1920x1080" gives w = 1920 and h = 1080; "1920" alone converts one number and is refused.
  if (!spawned || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      sscanf(answer.c_str(), "%lux%lu", &w, &h) != 2 || w == 0 || h == 0 || w > UINT32_MAX ||
      h > UINT32_MAX) {
    *error = "ffprobe cannot tell the picture size of " + path +
             (spawned ? std::string() : " (" + *error + ")");
    return false;
  }
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

}  // namespace framesig::suite
