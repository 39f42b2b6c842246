// A fresh temporary directory per test, removed with everything in it.
#ifndef FRAMESIG_TESTS_TEMP_DIR_H
#define FRAMESIG_TESTS_TEMP_DIR_H

#include <string>
#include <vector>

namespace framesig_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // The directory's path with a trailing "/".
  const std::string &path() const { return path_; }
  // path() + name.
  std::string File(const std::string &name) const { return path_ + name; }
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// Whole contents of a file; an empty string when it cannot be read.
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &contents);
bool FileExists(const std::string &path);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_TEMP_DIR_H
