// Where a file that is written whole goes. A regular file, or a path where
// there is none yet, is replaced by a file written beside it and renamed
// over it; through a symbolic link that is the file the link names, so the
// link stays. A device or FIFO (/dev/stdout, a pipe to another program) is
// written in place.
#ifndef FRAMESIG_TOOLS_FILE_TARGET_H
#define FRAMESIG_TOOLS_FILE_TARGET_H

#include <string>

namespace framesig::host {

struct FileTarget {
  bool inPlace = false;     // a device or FIFO: written directly
  std::string destination;  // what the rename replaces: the path, or what it links to
};

FileTarget ResolveFileTarget(const std::string &path);

// The file that replacing path replaces: path, or through a symbolic link
// the file it names.
std::string ReplacedFile(const std::string &path);

}  // namespace framesig::host

#endif  // FRAMESIG_TOOLS_FILE_TARGET_H
