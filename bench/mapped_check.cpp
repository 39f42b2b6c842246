// The library's own check of a raw file mapped into memory, with nothing
// around it: the yardstick of bench/command_ratios.sh for `framesig check`
// of the same file. Every frame goes to the checker's checkFrame entry
// point; the exit status says whether all of them matched.
//
//   framesig_mapped_check REF FILE WIDTH HEIGHT nv12|i420
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "framesig.h"

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s REF FILE WIDTH HEIGHT nv12|i420\n", argv[0]);
    return 2;
  }
  const uint32_t width = static_cast<uint32_t>(atoi(argv[3]));
  const uint32_t height = static_cast<uint32_t>(atoi(argv[4]));
  const bool twoPlanes = strcmp(argv[5], "nv12") == 0;
  const size_t frameBytes = static_cast<size_t>(width) * height * 3 / 2;
  const int fd = open(argv[2], O_RDONLY);
  struct stat info = {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    perror(argv[2]);
    return 2;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) {
    perror("mmap");
    return 2;
  }
  madvise(map, size, MADV_SEQUENTIAL);
  // Silent, as the command runs it without --verbose.
  VideoCRCCheckerSetLogMask(0);
  static VideoCRCCheckerHandle handle;
  VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_CRC);
  snprintf(handle.fileName, sizeof handle.fileName, "%s", argv[1]);
  if (handle.ops.configure(&handle, "") != VIDEO_CRC_OK) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  VideoCRCFrameInfo frame = {width, height, width, height, height, width, 0, 0};
  size_t matched = 0;
  const size_t frames = size / frameBytes;
  for (size_t i = 0; i < frames; ++i) {
    int32_t match = 0;
    handle.ops.checkFrame(&handle, static_cast<const uint8_t *>(map) + i * frameBytes, &frame,
                          twoPlanes ? 1 : 0, &match);
    matched += match != 0 ? 1 : 0;
  }
  handle.ops.destroy(&handle);
  munmap(map, size);
  close(fd);
  return matched == frames ? 0 : 1;
}
