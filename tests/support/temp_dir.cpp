/*
 * Creates a uniquely named directory under TMPDIR, or under /tmp when that is unset or empty, and
 * deletes the whole tree on destruction. The file helpers beside it return no error to the caller.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace framesig_test {

namespace {
// A nonzero result stops the nftw walk, leaving the remaining entries in place.
int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}
}  // namespace

TempDir::TempDir() {
  const char *base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/framesig-test-XXXXXX";
  // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  // FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
  // FTW_PHYS removes symbolic links without following them.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  DIR *dir = opendir(path_.c_str());
  if (dir == nullptr) {
    return names;
  }
  for (const dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  closedir(dir);
  // readdir returns names in no particular order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string &path, const std::string &contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool FileExists(const std::string &path) {
  return access(path.c_str(), F_OK) == 0;
}

}  // namespace framesig_test
