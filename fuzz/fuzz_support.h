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
  // The path's directory, with its trailing slash, and the name within it,
  // as a checker's ConfigureReference and ConfigureOutput take them.
  std::string directory() const;
  std::string name() const;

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

// Starts a scripted run: splits the input, writes the bytes after the
// script into the reference file and puts the log mask back to
// VIDEO_CRC_LOG_INFO, since a script may change it.
Script StartScript(ReferenceFile &reference, const uint8_t *data, size_t size);

// Seed corpora. A target run with FRAMESIG_FUZZ_SEEDS=DIR in the
// environment writes its seeds into DIR and exits (docs/reliability.md, "Fuzzing").
const char *SeedDirectory();
// The body of a target's LLVMFuzzerInitialize: with a seed directory, calls
// writeSeeds with it and exits; returns 0 otherwise.
int WriteSeedsWhenAsked(void (*writeSeeds)(const char *dir));
void WriteSeed(const char *dir, const std::string &name, const std::string &bytes);
// An input made of a script and the bytes after it.
std::string ScriptInput(const std::vector<uint8_t> &script, const std::string &rest);
// The whole contents of a file the library wrote.
std::string Contents(const std::string &path);
// The file a generating checker of `kind` writes while `record` runs.
std::string Recording(uint32_t kind, const std::function<void(framesig_test::Checker &)> &record);

// Fails the run (abort, which libFuzzer reports with the input) when a
// property of the library does not hold.
void Require(bool condition, const char *what);

}  // namespace framesig_fuzz

#endif  // FRAMESIG_FUZZ_FUZZ_SUPPORT_H
