#include "golden.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framesig::suite {

bool Exists(const std::string &path) {
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0;
}

std::string PartialPath(const std::string &reference, size_t stream) {
  return reference + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(stream);
}

bool InstallGolden(const std::string &partial, const std::string &reference, bool replace,
                   std::string *error) {
  if (replace) {
    if (rename(partial.c_str(), reference.c_str()) == 0) {
      return true;
    }
  } else if (link(partial.c_str(), reference.c_str()) == 0) {
    // link() refuses to replace: a reference that appeared meanwhile stays.
    unlink(partial.c_str());
    return true;
  }
  *error = "cannot put the recorded reference at " + reference + ": " + strerror(errno);
  unlink(partial.c_str());
  return false;
}

}  // namespace framesig::suite
