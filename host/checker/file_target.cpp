/*
 * Decides whether an output path is written in place or replaced through a rename, and finds the
 * file behind a symbolic link.
 */
#include "checker/file_target.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace framesig::host {

FileTarget ResolveFileTarget(const std::string &path) {
  FileTarget target;
  struct stat info = {};
  target.inPlace = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  target.destination = target.inPlace ? path : ReplacedFile(path);
  return target;
}

std::string ReplacedFile(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  // realpath fails when nothing exists at the path yet; the path then stands for itself.
  if (real == nullptr) {
    return path;
  }
  std::string file = real;
  free(real);
  return file;
}

}  // namespace framesig::host
