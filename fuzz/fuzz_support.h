// Shared by the fuzz targets: a reference file that holds the current input,
// and a small script of operations read from the input.
#ifndef FRAMESIG_FUZZ_FUZZ_SUPPORT_H
#define FRAMESIG_FUZZ_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "stream_fixtures.h"

namespace framesig_fuzz {

// A file in the temporary directory whose contents are replaced for every
// input; removed when the process exits.
class ReferenceFile {
 public:
  explicit ReferenceFile(const char *suffix);
  // Replaces the file's contents with size bytes.
  void Write(const uint8_t *data, size_t size);
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// An input split into a script and the bytes after it: the first byte is
// the script's length (taken modulo kMaxScript + 1), then the script, then
// the rest, which a target uses as a file's contents.
struct Script {
  static constexpr size_t kMaxScript = 64;

  Script(const uint8_t *data, size_t size);

  const uint8_t *ops;
  size_t opCount;
  const uint8_t *rest;
  size_t restSize;
};

// Seed corpora. A target run with FRAMESIG_FUZZ_SEEDS=DIR in the
// environment writes its seeds into DIR and exits (README.md, "Fuzzing").
const char *SeedDirectory();
void WriteSeed(const char *dir, const std::string &name, const std::string &bytes);
// An input made of a script and the bytes after it.
std::string ScriptInput(const std::vector<uint8_t> &script, const std::string &rest);
// The file a generating checker of `kind` writes while `record` runs.
std::string Recording(uint32_t kind, const std::function<void(framesig_test::Checker &)> &record);

// Fails the run (abort, which libFuzzer reports with the input) when a
// property of the library does not hold.
void Require(bool condition, const char *what);

}  // namespace framesig_fuzz

#endif  // FRAMESIG_FUZZ_FUZZ_SUPPORT_H
